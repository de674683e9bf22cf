# Resuming a fault on x86-64: the faulting thread enters here with the registers of the fault.
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .type JUMPTOHANDLEERRORFRAME, @function
JUMPTOHANDLEERRORFRAME:
    .cfi_startproc
    .cfi_undefined rip              # no caller to return to: the report ends the process
    movq %rbp, %rdi                 # the frame pointer at the fault
    andq $-16, %rsp                 # the fault left the stack at any alignment
    call JUMPTOHANDLEERRORFRAME_BODY
    ud2
    .cfi_endproc
    .size JUMPTOHANDLEERRORFRAME, .-JUMPTOHANDLEERRORFRAME

    .section .note.GNU-stack,"",@progbits
