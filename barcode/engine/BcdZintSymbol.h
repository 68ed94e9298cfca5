// zint's pattern and human-readable text for one request. A build asks the engine four times
// and each drawing once or twice more, always with the same data, so the last request is kept
// and answered again without encoding.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct BcdProtocolRow;

class BcdZintSymbol {
public:
    // The symbol of the data for the protocol's row, from the kept request when it matches.
    static const BcdZintSymbol& Get(const BcdProtocolRow& row, std::string_view data, bool check, int ratio);

    bool IsValid() const { return m_error.empty(); }
    // zint's message (or ours) when the data was refused.
    const std::string& Error() const { return m_error; }
    int RowCount() const { return int(m_rows.size()); }
    int Width() const { return m_rows.empty() ? 0 : int(m_rows.front().size()); }
    bool Module(int row, int x) const { return m_rows[size_t(row)][size_t(x)]; }
    // Data and check characters as the symbol shows them.
    const std::string& Text() const { return m_text; }

private:
    bool Matches(const BcdProtocolRow& row, std::string_view data, bool check, int ratio) const;
    void Encode(const BcdProtocolRow& row, std::string_view data, bool check);
    void Refuse(std::string message);

    int m_protocol = -1;
    std::string m_data;
    bool m_check = false;
    int m_ratio = -1;

    std::string m_error;
    std::vector<std::vector<bool>> m_rows;
    std::string m_text;
};
