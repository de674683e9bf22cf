# The program frame's entry on x86-64: prepares the process, then runs program_main with a nil frame pointer.
    .text
    .globl EXE_ENTRY
    .type EXE_ENTRY, @function
EXE_ENTRY:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    movq %rsp, %rdi                 # the stack top
    call EXE_ENTRY_PREPARE
    xorl %ebp, %ebp                 # the body's caller frame is nil: every frame chain ends there
    .cfi_def_cfa %rsp, 16
    call program_main
    call EXE_ENTRY_RETURNED
    ud2
    .cfi_endproc
    .size EXE_ENTRY, .-EXE_ENTRY

    .section .note.GNU-stack,"",@progbits
