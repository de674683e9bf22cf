// The end-to-end test harness in one include: terminal sessions, redirected runs, write traces, Wine.
#pragma once

#include "command.h"
#include "failure.h"
#include "process_run.h"
#include "pty_session.h"
#include "screen_text.h"
#include "wine.h"
#include "write_trace.h"
