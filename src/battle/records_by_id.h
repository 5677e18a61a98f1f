#pragma once
// A list of records with the parallel list of their ids (same position), looked up by id through an
// index, so a record is found whatever order the ids were added or stored in. Where an id occurs more
// than once the first occurrence counts, and an id whose position lies beyond the record list finds
// nothing; Problems() names both faults so that readers can report them.
#include <string>
#include <unordered_map>
#include <vector>

namespace VODAdiv {

template <class Record>
class RecordsById {
  public:
    RecordsById() = default;
    RecordsById(std::vector<int> ids, std::vector<Record> records)
        : m_ids(std::move(ids)), m_records(std::move(records)) {
        for (size_t i = 0; i < m_ids.size(); ++i) m_index.emplace(m_ids[i], i);
    }

    // The record of `id`, or null. The pointer stays valid until the next Add.
    const Record* Find(int id) const {
        const auto it = m_index.find(id);
        if (it == m_index.end() || it->second >= m_records.size()) return nullptr;
        return &m_records[it->second];
    }

    // Appends `id` and `record` to the two lists unless the id is present already (the first record
    // stays). Lists of unequal length stay unequal: reported by Problems, not repaired.
    bool Add(int id, Record record) {
        if (!m_index.emplace(id, m_ids.size()).second) return false;
        m_ids.push_back(id);
        m_records.push_back(std::move(record));
        return true;
    }

    const std::vector<int>& ids() const { return m_ids; }
    const std::vector<Record>& records() const { return m_records; }

    // Duplicate ids and unequal lengths, one text each; `idsName` and `recordsName` name the lists.
    std::vector<std::string> Problems(const std::string& idsName, const std::string& recordsName) const {
        std::vector<std::string> problems;
        for (size_t i = 0; i < m_ids.size(); ++i) {
            const size_t first = m_index.at(m_ids[i]);
            if (first != i)
                problems.push_back(idsName + ": id " + std::to_string(m_ids[i]) + " at position " +
                                   std::to_string(i) + " repeats position " + std::to_string(first));
        }
        if (m_ids.size() != m_records.size())
            problems.push_back(idsName + " has " + std::to_string(m_ids.size()) + " ids but " + recordsName +
                               " has " + std::to_string(m_records.size()) + " records");
        return problems;
    }

  private:
    std::vector<int> m_ids;
    std::vector<Record> m_records;
    std::unordered_map<int, size_t> m_index;  // id -> its first position
};

}  // namespace VODAdiv
