// The exit-time hand-off of the console screen to a listening development environment: records and routines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "paramlab.h"

namespace paramlab {

// Written by a listener into this process's memory while it answers the first query.
struct TSTARTCOMMUNICATIONREC {
  uint32_t KORAID;      // the listener's own; never set nor read here
  uint32_t KORAHANDLE;  // the listener's window that receives the screen
};
static_assert(sizeof(TSTARTCOMMUNICATIONREC) == 8);
static_assert(offsetof(TSTARTCOMMUNICATIONREC, KORAHANDLE) == 4);

// Read by the listener from this process's memory while it handles the hand-off message.
struct TCONSOLEINFOREC {
  uint32_t CURSORSAVEX;
  uint32_t CURSORSAVEY;
  uint32_t SCREENWIDTH;
  uint32_t SCREENHEIGHT;
  uint16_t ATTRIBUTES;
  uint16_t PADDING;  // never written
  int32_t LENGTH;    // 16-bit units at TEKSTAS: two a cell
  uint32_t TEKSTAS;  // address of the cells, character then attribute, row after row
};
static_assert(sizeof(TCONSOLEINFOREC) == 28);
static_assert(offsetof(TCONSOLEINFOREC, CURSORSAVEY) == 4);
static_assert(offsetof(TCONSOLEINFOREC, SCREENWIDTH) == 8);
static_assert(offsetof(TCONSOLEINFOREC, SCREENHEIGHT) == 12);
static_assert(offsetof(TCONSOLEINFOREC, ATTRIBUTES) == 16);
static_assert(offsetof(TCONSOLEINFOREC, LENGTH) == 20);
static_assert(offsetof(TCONSOLEINFOREC, TEKSTAS) == 24);

// The messages; fixed numbers, not registered names.
constexpr uint32_t MSG_START_COMMUNICATION = 0xC333;
constexpr uint32_t MSG_CONSOLE_INFO = 0xC334;
constexpr uint32_t MSG_THREAD_QUERY = 0xC336;

extern TSTARTCOMMUNICATIONREC STARTCOMMUNICATIONREC;
extern TCONSOLEINFOREC CONSOLEINFOREC;
extern WideString TEKSTAS;
extern const char CONOUT[];

// The 32-bit number a listener is given for the size bytes at p; false unless they all lie below
// 4 GiB, where the hand-off's records reach them.
bool handoff_address(const void* p, size_t size, uint32_t& number);

// Reads the whole console screen buffer into CONSOLEINFOREC and TEKSTAS; false when there is no
// console that can be read.
bool GETCONSOLETEXT();
// Offers the console to a listener and hands it the screen when one takes it. Reports nothing.
void KORAOUTPUT();

// The system module's finalisation: releases TEKSTAS.
void SYSTEM_finalize();

}  // namespace paramlab
