# The program frame's entry on i386 Linux: prepares the process, then runs program_main with a nil frame pointer.
    .text
    .globl EXE_ENTRY
    .type EXE_ENTRY, @function
EXE_ENTRY:
    .cfi_startproc
    pushl %ebp
    .cfi_def_cfa_offset 8
    .cfi_offset %ebp, -8
    movl %esp, %ebp
    .cfi_def_cfa_register %ebp
    andl $-16, %esp
    subl $16, %esp
    movl %ebp, (%esp)               # the stack top
    call EXE_ENTRY_PREPARE
    xorl %ebp, %ebp                 # the body's caller frame is nil: every frame chain ends there
    .cfi_undefined eip              # and so does the unwinder's walk: nothing returns from here
    call program_main
    call EXE_ENTRY_RETURNED
    ud2
    .cfi_endproc
    .size EXE_ENTRY, .-EXE_ENTRY

    .section .note.GNU-stack,"",@progbits
