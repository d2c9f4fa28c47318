// The three panels loaded from the definition, with the callback log cleared.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ui/callback_log.h"
#include "ui/dmm_uir.h"
#include "ui/toolkit.h"

class Panels : public testing::Test {
 protected:
  void SetUp() override {
    mp_ = LoadPanel(0, "dmm.uir", MP);
    si_ = LoadPanel(0, "dmm.uir", SI);
    about_ = LoadPanel(0, "dmm.uir", ABOUT);
    ASSERT_GT(mp_, 0);
    ASSERT_GT(si_, 0);
    ASSERT_GT(about_, 0);
    bar_ = GetPanelMenuBar(mp_);
    ASSERT_GT(bar_, 0);
    cb::Clear();
  }
  void TearDown() override {
    DiscardPanel(about_);
    DiscardPanel(si_);
    DiscardPanel(mp_);
  }
  int Handle(int resourceId) const { return resourceId == MP ? mp_ : resourceId == SI ? si_ : about_; }
  // The calls logged so far: "name(control,event)" or, for menus, "name(item)".
  static std::vector<std::string> Log() {
    std::vector<std::string> out;
    for (const cb::Call &c : cb::Calls())
      out.push_back(c.event < 0 ? c.name + "(" + std::to_string(c.controlOrItem) + ")"
                                : c.name + "(" + std::to_string(c.controlOrItem) + "," +
                                      std::to_string(c.event) + ")");
    return out;
  }
  int mp_ = 0, si_ = 0, about_ = 0, bar_ = 0;
};

using Strings = std::vector<std::string>;
