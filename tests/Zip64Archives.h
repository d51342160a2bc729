#pragma once
// Hand-built zip archives and their byte fields, shared by the unit and end-to-end tests of the
// limits on packed tables: a small table, little-endian fields, and a stored member whose zip64
// extra field declares a size of its own.
#include <cstdint>
#include <string>

namespace zip64archives {

// A small table: the reader does not parse it, only unpacks it.
inline std::string SmallTable()
{
    std::string strText = "Sequence\tN-term cleavage window\tC-term cleavage window\tProteins\n";
    for (int i = 0; i < 200; ++i) {
        strText += "PEPTIDEK\t________MPEPTIDEK\tPEPTIDEKAAAAAAAA\tP" + std::to_string(i) + "\n";
    }
    return strText;
}

inline void PutLittleEndian(std::string& str, size_t iOffset, uint64_t iValue, int iBytes)
{
    for (int i = 0; i < iBytes; ++i) {
        str[iOffset + static_cast<size_t>(i)] = static_cast<char>((iValue >> (8 * i)) & 0xff);
    }
}

inline void AppendLittleEndian(std::string& str, uint64_t iValue, int iBytes)
{
    str.append(static_cast<size_t>(iBytes), '\0');
    PutLittleEndian(str, str.size() - static_cast<size_t>(iBytes), iValue, iBytes);
}

// A stored member whose zip64 extra field declares iDeclaredSize bytes unpacked while the archive
// holds strText. Sizes of 0xFFFFFFFF in the 32-bit fields send a reader to the zip64 field.
inline std::string Zip64Archive(const std::string& strMember, const std::string& strText, uint64_t iDeclaredSize,
                                uint32_t iCrc)
{
    const auto AppendZip64Extra = [&](std::string& str) {
        AppendLittleEndian(str, 0x0001, 2);
        AppendLittleEndian(str, 16, 2);
        AppendLittleEndian(str, iDeclaredSize, 8);
        AppendLittleEndian(str, strText.size(), 8);
    };
    std::string strZip;
    AppendLittleEndian(strZip, 0x04034b50, 4);
    for (const uint64_t iValue : {45, 0, 0, 0, 0}) { // version, flags, stored, time, date
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCrc, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, strMember.size(), 2);
    AppendLittleEndian(strZip, 20, 2);
    strZip += strMember;
    AppendZip64Extra(strZip);
    strZip += strText;

    const size_t iCentral = strZip.size();
    AppendLittleEndian(strZip, 0x02014b50, 4);
    for (const uint64_t iValue : {45, 45, 0, 0, 0, 0}) { // made by, needed, flags, stored, time, date
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCrc, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, 0xFFFFFFFF, 4);
    AppendLittleEndian(strZip, strMember.size(), 2);
    AppendLittleEndian(strZip, 20, 2);
    for (const uint64_t iValue : {0, 0, 0}) { // comment, disk, internal attributes
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, 0, 4); // external attributes
    AppendLittleEndian(strZip, 0, 4); // the local header's offset
    strZip += strMember;
    AppendZip64Extra(strZip);
    const size_t iCentralSize = strZip.size() - iCentral;

    AppendLittleEndian(strZip, 0x06054b50, 4);
    for (const uint64_t iValue : {0, 0, 1, 1}) {
        AppendLittleEndian(strZip, iValue, 2);
    }
    AppendLittleEndian(strZip, iCentralSize, 4);
    AppendLittleEndian(strZip, iCentral, 4);
    AppendLittleEndian(strZip, 0, 2);
    return strZip;
}

} // namespace zip64archives
