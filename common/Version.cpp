/*
 * Builds the version line; an empty git description drops the whole bracketed part.
 */
#include "common/Version.h"

#include "GitDescription.h"

std::string VersionText(const std::string& strProgram)
{
    const std::string strDescription = ORVAN_GIT_DESCRIPTION;
    return strProgram + " " + ORVAN_VERSION + (strDescription.empty() ? "" : " (git " + strDescription + ")");
}
