// Arbitrary bytes as a resource expression with a descriptor, as a descriptor whose canonical
// name parses to itself, and as a program message to the simulated multimeters, whose answers
// must stay within their output buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/visasim/rsrc_expr.h"
#include "platform/visasim/rsrc_name.h"
#include "platform/visasim/sim_scpi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text((const char *)data, size);
  size_t nl = text.find('\n');
  std::string expr = text.substr(0, nl);
  std::string desc = nl == std::string::npos ? "" : text.substr(nl + 1);
  rsrc_expr_test(expr.c_str(), desc.c_str());
  // A canonical name is its own canonical name.
  RsrcName name, again;
  if (rsrc_name_parse(text.c_str(), &name) &&
      (!rsrc_name_parse(name.expanded.c_str(), &again) || again.expanded != name.expanded))
    std::abort();

  // The message goes to a VK-9 and to an HP E1412A, whose command sets differ.
  static SimDmmConfig configs[] = {sim_default_dmm(324), sim_default_dmm(579)};
  static SimDmm dmms[2];
  static bool on = false;
  if (!on) {
    for (int i = 0; i < 2; ++i) {
      configs[i].reading_time = 0;
      sim_dmm_power_on(&dmms[i], &configs[i], 1);
    }
    on = true;
  }
  for (SimDmm &dmm : dmms) {
    sim_dmm_execute(&dmm, std::string_view(text));
    if (dmm.output_len > SIM_OUTPUT || dmm.output_pos > dmm.output_len || dmm.error_count > SIM_ERROR_QUEUE)
      std::abort();
    if (dmm.output_len > 0 && dmm.output[dmm.output_len - 1] != '\n') std::abort();
  }
  return 0;
}
