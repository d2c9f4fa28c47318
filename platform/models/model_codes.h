// The VXI model codes of the family's multimeters (the low 12 bits of VI_ATTR_MODEL_CODE), the
// one place they are written: the model table, the simulated station and, through the
// driver's interface, the program use these. A C header, as that interface is.
#pragma once

#define VXM_MODEL_VK9 324
#define VXM_MODEL_BK9 356
#define VXM_MODEL_E1412A 579
