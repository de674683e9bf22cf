# Resuming a fault on 64-bit ARM: the faulting thread enters here with the registers of the fault.
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .type JUMPTOHANDLEERRORFRAME, %function
JUMPTOHANDLEERRORFRAME:
    .cfi_startproc
    .cfi_undefined x30              // no caller to return to: the report ends the process
    mov x9, sp
    and x9, x9, #-16                // a resumed stack may sit at any alignment; calls need 16
    mov sp, x9
    bl SYSINITFPU                   // the floating-point control register as at start-up
    mov x0, x29                     // the frame pointer at the fault
    bl JUMPTOHANDLEERRORFRAME_BODY
    udf #0
    .cfi_endproc
    .size JUMPTOHANDLEERRORFRAME, .-JUMPTOHANDLEERRORFRAME

    .section .note.GNU-stack,"",%progbits
