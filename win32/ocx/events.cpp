// IConnectionPointContainer with the one connection point of __OCR.
#include "ocx/ocr_object.h"

namespace kw::win {

HRESULT Events::EnumConnectionPoints(IEnumConnectionPoints** points) {
  IConnectionPoint* list[] = {&point_};
  return enumerateConnectionPoints(list, 1, points);
}

HRESULT Events::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  ConnectionPoint* list[] = {&point_};
  return findConnectionPoint(list, 1, iid, point);
}

}  // namespace kw::win
