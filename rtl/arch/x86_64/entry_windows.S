# The program frame's entry on 64-bit Windows: prepares the process, then runs program_main. Its
# unwind data is that of a routine; every walk of the frames stops at the frame whose caller it is.
    .text
    .globl EXE_ENTRY
    .def EXE_ENTRY; .scl 2; .type 32; .endef
    .seh_proc EXE_ENTRY
EXE_ENTRY:
    pushq %rbp
    .seh_pushreg %rbp
    subq $32, %rsp                  # the home space of the calls
    .seh_stackalloc 32
    .seh_endprologue
    leaq EXE_ENTRY(%rip), %rax      # every walk of the frames ends here
    movq %rax, WALK_END_ROUTINE(%rip)
    leaq 32(%rsp), %rcx             # the stack top
    call EXE_ENTRY_PREPARE
    xorl %ebp, %ebp
    call program_main
    call EXE_ENTRY_RETURNED
    ud2
    .seh_endproc
