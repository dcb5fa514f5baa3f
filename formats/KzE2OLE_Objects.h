#pragma once
// KzE2OLE: pictures as Access stores an inserted picture in an OLE Object
// field: the Access OLE header, then an OLE 1.0 embedded object (MS-OLEDS
// 2.2.4) of class "PBrush" holding a bitmap, or of class "Package" holding
// the picture file (GIF, JPEG, PNG) in the Packager's native data.

#include <string>
#include <string_view>

namespace kz {

// The OLE object for a blob value holding a picture (found by its
// signature, behind whatever prefix holds it); empty when the value holds
// none (it then stays plain binary).
std::string AccessPictureObject(std::string_view value);

}  // namespace kz
