# Resuming a fault on i386: the faulting thread enters here with the registers of the fault.
    .text
    .globl _JUMPTOHANDLEERRORFRAME
_JUMPTOHANDLEERRORFRAME:
    movl %ebp, %eax                 # the frame pointer at the fault
    andl $-16, %esp                 # the fault left the stack at any alignment
    subl $12, %esp
    pushl %eax
    call _JUMPTOHANDLEERRORFRAME_BODY
    ud2
