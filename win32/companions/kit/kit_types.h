#pragma once
// The type library of the set being built: the usual identifiers, or those
// of the header that KW_KIT_TYPES names (the same kit with others), and the
// first part of the set's ProgIDs.
#ifdef KW_KIT_TYPES
#include KW_KIT_TYPES
#else
#include "hmi_language.h"
#endif

#ifndef KW_KIT_PROGIDS
#define KW_KIT_PROGIDS "HmiLanguageLib"
#endif
