#pragma once

// The matchers that templates and spreadsheets load and train.
#include "vexel/ml/doc/DocMatcher.h"
#include "vexel/ml/table/TableMatcher.h"
