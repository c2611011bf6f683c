#pragma once

// The one place where the document-level dictionaries learn the classes of
// actions and destinations they hold (outline "A" and "Dest", the name
// dictionary's "JavaScript" and "Dests" trees). They hold them as handles
// only and never read into them.
#include "folian/adp/interactive/Destination.h"
#include "folian/adp/interactive/Dictionary_Action.h"
