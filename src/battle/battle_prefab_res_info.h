#pragma once
// BattlePrefabResInfo: the record of one battle pool (its name, template path and sizes), registered by the
// battle scripts with the battle object manager.
//
// A record is shared: copies of a BattlePrefabResInfo name the same fields, so the manager keeps the very
// record a script passed in and a later merge shows in the script's object. A default-made record is new.
#include <cstdint>
#include <memory>
#include <string>

namespace host {

struct BattlePrefabResFields {
    std::string _modeName;   // pool name, the key of the record
    std::string _modePath;   // asset path of the template
    int32_t _count = 0;      // instances the scripts expect to need; summed on merge
    int32_t _maxCount = 0;   // upper size of the pool when it is created
    int32_t _countFlag = 0;  // the scripts' own; the host never reads it
};

class BattlePrefabResInfo {
  public:
    BattlePrefabResInfo() : m_fields(std::make_shared<BattlePrefabResFields>()) {}

    BattlePrefabResFields* operator->() const { return m_fields.get(); }
    BattlePrefabResFields& fields() const { return *m_fields; }
    bool SameRecord(const BattlePrefabResInfo& other) const { return m_fields == other.m_fields; }

  private:
    std::shared_ptr<BattlePrefabResFields> m_fields;
};

}  // namespace host
