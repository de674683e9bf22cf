# Resuming a fault on i386: the faulting thread enters here with the registers of the fault.
    .text
    .globl _JUMPTOHANDLEERRORFRAME
_JUMPTOHANDLEERRORFRAME:
    andl $-16, %esp                 # the fault left the stack at any alignment
    pushl $0                        # no flag of the interrupted code stays: string instructions
    popfl                           # run upward again, and no access is checked for alignment
    call _SYSINITFPU                # the x87 and SSE control words as at start-up
    movl %ebp, %eax                 # the frame pointer at the fault
    subl $12, %esp
    pushl %eax
    call _JUMPTOHANDLEERRORFRAME_BODY
    ud2
