# Resuming a fault on x86-64: the faulting thread enters here with the registers of the fault.
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .type JUMPTOHANDLEERRORFRAME, @function
JUMPTOHANDLEERRORFRAME:
    .cfi_startproc
    .cfi_undefined rip              # no caller to return to: the report ends the process
    andq $-16, %rsp                 # the fault left the stack at any alignment
    pushq $0                        # no flag of the interrupted code stays: string instructions
    popfq                           # run upward again, and no access is checked for alignment
    call SYSINITFPU                 # the x87 and SSE control words as at start-up
    movq %rbp, %rdi                 # the frame pointer at the fault
    call JUMPTOHANDLEERRORFRAME_BODY
    ud2
    .cfi_endproc
    .size JUMPTOHANDLEERRORFRAME, .-JUMPTOHANDLEERRORFRAME

    .section .note.GNU-stack,"",@progbits
