# The program frame's entry on i386: prepares the process, then runs program_main with a nil frame pointer.
    .text
    .globl _EXE_ENTRY
_EXE_ENTRY:
    pushl %ebp
    movl %esp, %ebp
    andl $-16, %esp
    subl $16, %esp
    movl %ebp, (%esp)               # the stack top
    call _EXE_ENTRY_PREPARE
    xorl %ebp, %ebp                 # the body's caller frame is nil: every frame chain ends there
    call _program_main
    call _EXE_ENTRY_RETURNED
    ud2
