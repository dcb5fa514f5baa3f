#pragma once
// A concrete exporter for tests of the root exporter class: the run's
// operations do nothing, SetTableType calls are recorded.

#include <vector>

#include "engine/ExportDS.h"

namespace kz {

class TTestExporter : public TKzECustomBaseComponent {
 public:
  explicit TTestExporter(vcl::TComponent* owner = nullptr) : TKzECustomBaseComponent(owner) {}

  void GetFieldStr(bde::TField*, std::string& text) override { text.clear(); }
  void CreateDataEngine() override {}
  void FreeDataEngine() override {}
  void PrepareExport() override {}
  void FinishExport() override {}
  void DoActionAfterExport() override {}

  void SetTableType(TKzETableType value) override {
    TableTypeCalls.push_back(value);
    TKzECustomBaseComponent::SetTableType(value);
  }

  std::vector<TKzETableType> TableTypeCalls;
};

}  // namespace kz
