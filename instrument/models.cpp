// The multimeters the panel supports, recognised by the low 12 bits of their VXI model code.
#include <cstddef>

#include "instrument/instrument.h"
#include "platform/vxm/vxm.h"

namespace {

struct SupportedModel {
  uint16_t code;
  const char *title;  // instrument title, Windows-1251
};

const SupportedModel SUPPORTED_MODELS[] = {
    {VXM_MODEL_E1412A, "Мультиметр HP E1412A"},
    {VXM_MODEL_VK9, "Мультиметр VK-9"},
    {VXM_MODEL_BK9, "Мультиметр БК-9"},
};

const SupportedModel *FindModel(uint16_t modelCode) {
  uint16_t code = modelCode & MODEL_CODE_MASK;
  for (const SupportedModel &model : SUPPORTED_MODELS)
    if (model.code == code) return &model;
  return nullptr;
}

}  // namespace

bool IsSupportedModel(uint16_t modelCode) { return FindModel(modelCode) != nullptr; }

const char *InstrumentTitle(uint16_t modelCode) {
  const SupportedModel *model = FindModel(modelCode);
  return model ? model->title : nullptr;
}
