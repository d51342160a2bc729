/*
 * Cuts a tab-separated header to its first columns, fewer if it has fewer, and tells run MultiQC
 * files by name prefix plus "_mqc." anywhere.
 */
#include "results/ResultFiles.h"

#include "common/Text.h"

std::vector<std::string> LeadingHeaderColumns(const char* pHeader, size_t iCount)
{
    std::vector<std::string> vColumns = SplitString(pHeader, '\t');
    if (vColumns.size() > iCount) {
        vColumns.resize(iCount);
    }
    return vColumns;
}

bool IsRunMultiQcFile(const std::string& strName)
{
    const bool bRunSection = strName.rfind("orvan_run_", 0) == 0 || strName.rfind("orvan_protein_filter", 0) == 0;
    return bRunSection && strName.find("_mqc.") != std::string::npos;
}
