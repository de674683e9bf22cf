# Resuming a fault on i386 Linux: the faulting thread enters here with the registers of the fault.
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .type JUMPTOHANDLEERRORFRAME, @function
JUMPTOHANDLEERRORFRAME:
    .cfi_startproc
    .cfi_undefined eip              # no caller to return to: the report ends the process
    andl $-16, %esp                 # the fault left the stack at any alignment
    pushl $0                        # no flag of the interrupted code stays: string instructions
    popfl                           # run upward again, and no access is checked for alignment
    call SYSINITFPU                 # the x87 and SSE control words as at start-up
    movl %ebp, %eax                 # the frame pointer at the fault
    subl $12, %esp
    pushl %eax
    call JUMPTOHANDLEERRORFRAME_BODY
    ud2
    .cfi_endproc
    .size JUMPTOHANDLEERRORFRAME, .-JUMPTOHANDLEERRORFRAME

    .section .note.GNU-stack,"",@progbits
