#pragma once

// Forwarding only, for the files that still include this header instead of
// the classes they use; it goes with its last user.
#include "folian/adp/core/Base.h"
#include "folian/adp/core/KeptEntries.h"
#include "folian/adp/document/Dictionary_CatalogEntries.h"
#include "folian/adp/document/Dictionary_Name.h"
#include "folian/adp/document/Dictionary_OptionalContent.h"
#include "folian/adp/document/Dictionary_Outline.h"
#include "folian/adp/document/Dictionary_StructureTree.h"
#include "folian/adp/document/Stream_Metadata.h"
#include "folian/adp/interactive/Dictionary_Action.h"
#include "folian/adp/interactive/Dictionary_Annotation.h"
#include "folian/adp/interactive/Dictionary_Appearance.h"
#include "folian/adp/interactive/Dictionary_Border.h"
#include "folian/adp/interactive/Dictionary_FileSpecification.h"
#include "folian/adp/interactive/Dictionary_Measure.h"
#include "folian/adp/interactive/Dictionary_Signature.h"
#include "folian/adp/interactive/Dictionary_Thread.h"
#include "folian/adp/structure/Dictionary_InteractiveForm_Field.h"
#include "folian/adp/structure/Dictionary_Page.h"
#include "folian/adp/structure/Dictionary_PageTreeNode.h"
