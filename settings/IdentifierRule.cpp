#include "settings/IdentifierRule.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <regex>

#include "common/Report.h"

namespace {

// Bounds a pathological rule's work so that it ends with an error instead of running for hours or
// taking all memory.
constexpr uint32_t kMatchLimit = 10000000;
constexpr uint32_t kHeapLimitKiB = 512 * 1024;

// A back reference or a repeat count of more than nine digits: the standard library's grammar check
// would overflow reading it, and no FASTA rule needs one.
bool HasHugeNumber(const std::string& strPattern)
{
    bool bInBraces = false;
    for (size_t i = 0; i < strPattern.size(); ++i) {
        const char c = strPattern[i];
        bool bNumberFollows = false;
        size_t iStart = i + 1;
        if (c == '\\' && i + 1 < strPattern.size()) {
            bNumberFollows = true;
        } else if (c == '{') {
            bInBraces = true;
            bNumberFollows = true;
        } else if (c == ',' && bInBraces) {
            bNumberFollows = true;
        } else if (c == '}') {
            bInBraces = false;
        }
        if (!bNumberFollows) {
            continue;
        }
        size_t iEnd = iStart;
        while (iEnd < strPattern.size() && strPattern[iEnd] >= '0' && strPattern[iEnd] <= '9') {
            ++iEnd;
        }
        if (iEnd - iStart > 9) {
            return true;
        }
        if (c == '\\') {
            ++i; // the escaped character is not a pattern character of its own
        }
    }
    return false;
}

} // namespace

bool CIdentifierRule::Compile(const std::string& strPattern)
{
    m_pCode.reset();
    m_strPattern.clear();
    if (HasHugeNumber(strPattern)) {
        return false;
    }
    try {
        std::regex regCheck(strPattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return false;
    }
    // The options that make PCRE2 read and match a pattern as ECMAScript does: "$" only at the very
    // end, \u escapes, an empty class, unset back references matching the empty string.
    const uint32_t iOptions = PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
    int iError = 0;
    PCRE2_SIZE iErrorOffset = 0;
    pcre2_code* pCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(strPattern.data()), strPattern.size(), iOptions, &iError,
                                      &iErrorOffset, nullptr);
    if (pCode == nullptr) {
        // PCRE2 reports memory it could not get through the error code, not through operator new.
        if (iError == PCRE2_ERROR_NOMEMORY) {
            ThrowOutOfMemory();
        }
        return false;
    }
    m_pCode = std::shared_ptr<void>(pCode, [](void* p) { pcre2_code_free(static_cast<pcre2_code*>(p)); });
    m_strPattern = strPattern;
    return true;
}

int CIdentifierRule::CaptureGroupNum() const
{
    uint32_t iGroups = 0;
    if (m_pCode == nullptr ||
        pcre2_pattern_info(static_cast<const pcre2_code*>(m_pCode.get()), PCRE2_INFO_CAPTURECOUNT, &iGroups) != 0) {
        return 0;
    }
    return static_cast<int>(iGroups);
}

CIdentifierRule::ESearch CIdentifierRule::Search(const std::string& strSubject, std::string& strGroup1) const
{
    strGroup1.clear();
    if (m_pCode == nullptr) {
        return ESearch::NotFound;
    }
    pcre2_code* pCode = static_cast<pcre2_code*>(m_pCode.get());
    pcre2_match_data* pMatch = pcre2_match_data_create_from_pattern(pCode, nullptr);
    pcre2_match_context* pContext = pcre2_match_context_create(nullptr);
    if (pMatch == nullptr || pContext == nullptr) {
        pcre2_match_data_free(pMatch);
        pcre2_match_context_free(pContext);
        ThrowOutOfMemory();
    }
    pcre2_set_match_limit(pContext, kMatchLimit);
    pcre2_set_heap_limit(pContext, kHeapLimitKiB);
    const int iResult =
        pcre2_match(pCode, reinterpret_cast<PCRE2_SPTR>(strSubject.data()), strSubject.size(), 0, 0, pMatch, pContext);
    ESearch eResult = ESearch::Found;
    if (iResult == PCRE2_ERROR_NOMEMORY) {
        pcre2_match_data_free(pMatch);
        pcre2_match_context_free(pContext);
        ThrowOutOfMemory();
    }
    if (iResult == PCRE2_ERROR_NOMATCH) {
        eResult = ESearch::NotFound;
    } else if (iResult < 0) {
        eResult = ESearch::TooComplex;
    } else if (pcre2_get_ovector_count(pMatch) >= 2) {
        const PCRE2_SIZE* pOffsets = pcre2_get_ovector_pointer(pMatch);
        if (pOffsets[2] != PCRE2_UNSET && pOffsets[3] != PCRE2_UNSET && pOffsets[3] >= pOffsets[2]) {
            strGroup1.assign(strSubject, pOffsets[2], pOffsets[3] - pOffsets[2]);
        }
    }
    pcre2_match_data_free(pMatch);
    pcre2_match_context_free(pContext);
    return eResult;
}

std::string SuggestIdentifierRule(const std::string& strHeader, const std::string& strIdentifier)
{
    static const char* const kRules[] = {
        R"(>(\S+))",     R"(>sp\|([^|]+)\|)",           R"(>tr\|([^|]+)\|)", R"(>[^|]*\|([^|]+)\|)",
        R"(>([^|\s]+))", R"(>[^|]*\|[^|]*\|([^|\s]+))", R"(>([^.\s]+))",
    };
    if (strIdentifier.empty()) {
        return "";
    }
    for (const char* pRule : kRules) {
        CIdentifierRule rule;
        std::string strFound;
        if (rule.Compile(pRule) && rule.Search(strHeader, strFound) == CIdentifierRule::ESearch::Found &&
            strFound == strIdentifier) {
            return pRule;
        }
    }
    return "";
}
