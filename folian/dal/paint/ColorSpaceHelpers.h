#pragma once

#include "folian/dal/colors/Profiles.h"

// The working colour space the painter converts a PDF colour space into,
// and the spaces that stand for the device families on a page.

namespace Zorvane::Folian::ADP {
class Dictionary_Resource;
}

namespace Zorvane::Folian::DAL {

class Core;

// Writes the kind to convert the space into; true when the space is a
// device space, or Indexed over one, so that the module's kind applies
// exactly. CIE-based, ICCBased, Separation and DeviceN spaces go to gray
// (CalGray) or sRGB and give false. A Pattern space raises
// "Folian::ERR_OBJ_NOT_SUPPORTED_OPERATION"; an Indexed space over an
// Indexed or Pattern space "Folian::ERR_PDF_RESOURCE_DAMAGED".
bool GetBestCSMatch(const ColorSpacePtr& space, ColorSpaceKind& kind);

// The space to use where content names DeviceGray, DeviceRGB or DeviceCMYK:
// the resources' DefaultGray (DefaultRGB, DefaultCMYK) colour space, else
// the catalog's, else a new direct device space. A default is taken only
// with the family's number of components (1, 3, 4) and a family other than
// Lab, Indexed and Pattern; a damaged or unfit one is passed over.
ColorSpacePtr GetDefaultGray(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core);
ColorSpacePtr GetDefaultRGB(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core);
ColorSpacePtr GetDefaultCMYK(const ADP::SwapablePtr<ADP::Dictionary_Resource>& resources, const Core& core);

} // namespace Zorvane::Folian::DAL
