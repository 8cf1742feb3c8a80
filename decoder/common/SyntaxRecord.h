#pragma once
// The syntax elements read for one parameter set or slice segment header, in
// bitstream order, as name/value rows. A value of 0xFFFFFFFF marks a row
// without value (a structure marker).

#include <cstdint>
#include <string>
#include <vector>

class SyntaxRecord {
public:
    static constexpr uint32_t kNoValue = 0xFFFFFFFFu;

    void append(std::string name, uint32_t value)
    {
        m_names.push_back(std::move(name));
        m_values.push_back(value);
    }
    void appendMarker(std::string name) { append(std::move(name), kNoValue); }
    void clear()
    {
        m_names.clear();
        m_values.clear();
    }

    size_t size() const { return m_names.size(); }
    const std::string& name(size_t i) const { return m_names[i]; }
    uint32_t value(size_t i) const { return m_values[i]; }

private:
    std::vector<std::string> m_names;
    std::vector<uint32_t> m_values;
};

// "name[%d]" style row names, formatted with printf rules.
std::string formatName(const char* format, int index);
std::string formatName(const char* format, int index1, int index2);
