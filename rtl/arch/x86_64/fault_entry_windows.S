# Resuming a fault on 64-bit Windows: the faulting thread enters here with the registers of the
# fault, the stack pointer where the filter left it and rax the return address its walk reads.
# Pushed, the faulting instruction looks like a call of this routine: a fault in the report is
# dispatched through the faulting routine's unwind data (rax 0 ends the dispatch's walk instead).
    .text
    .globl JUMPTOHANDLEERRORFRAME
    .def JUMPTOHANDLEERRORFRAME; .scl 2; .type 32; .endef
JUMPTOHANDLEERRORFRAME:
    pushq %rax
    jmp resume_fault

    .def resume_fault; .scl 3; .type 32; .endef
    .seh_proc resume_fault
resume_fault:
    pushq %rbp
    .seh_pushreg %rbp
    movq %rsp, %rbp
    .seh_setframe %rbp, 0
    .seh_endprologue
    andq $-16, %rsp                 # the fault left the stack at any alignment
    subq $32, %rsp                  # the home space of the calls
    pushq $0                        # no flag of the interrupted code stays: string instructions
    popfq                           # run upward again, and no access is checked for alignment
    call SYSINITFPU                 # the x87 and SSE control words as at start-up
    xorl %ecx, %ecx                 # no frame record at the fault: the filter walked its frames
    call JUMPTOHANDLEERRORFRAME_BODY
    ud2
    .seh_endproc
