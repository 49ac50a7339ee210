#pragma once
// format.svg.ElementType: the kind of element a DOM node stands for, by index.
namespace kestrin::svg {

enum class ElementType : int {
    elmSvg,
    elmGroup,
    elmPath,
    elmLine,
    elmPolyline,
    elmRect,
    elmPolygon,
    elmEllipse,
    elmCircle,
    elmText,
    elmImage,
    elmDefs,
    elmUse,
    elmDesc,
    elmForeignObject,
};

}  // namespace kestrin::svg
