#pragma once
// The type library of the set being built: the usual identifiers, or those
// of the header that KW_VSX_TYPES names (the same server with others), and
// the first part of the set's ProgIDs.
#ifdef KW_VSX_TYPES
#include KW_VSX_TYPES
#else
#include "vsx_server.h"
#endif

#ifndef KW_VSX_PROGIDS
#define KW_VSX_PROGIDS "VSXServerLib"
#endif
