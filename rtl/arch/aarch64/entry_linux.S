# The program frame's entry on 64-bit ARM: prepares the process, then runs program_main with a nil frame pointer.
    .text
    .globl EXE_ENTRY
    .type EXE_ENTRY, %function
EXE_ENTRY:
    .cfi_startproc
    stp x29, x30, [sp, #-16]!
    .cfi_def_cfa_offset 16
    .cfi_offset x29, -16
    .cfi_offset x30, -8
    mov x29, sp
    .cfi_def_cfa_register x29
    mov x0, sp                      // the stack top
    bl EXE_ENTRY_PREPARE
    mov x29, #0                     // the body's caller frame is nil: every frame chain ends there
    .cfi_def_cfa sp, 16
    bl program_main
    bl EXE_ENTRY_RETURNED
    udf #0
    .cfi_endproc
    .size EXE_ENTRY, .-EXE_ENTRY

    .section .note.GNU-stack,"",%progbits
