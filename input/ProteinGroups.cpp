#include "input/ProteinGroups.h"

#include "common/Report.h"
#include "input/FastaReader.h"

void LoadProteinGroups(const CBasicParameters& basicParameters, std::vector<CProtein>& vProteins,
                       const std::vector<CPeptide>& vPeptides)
{
    CProteinGroupMap mapGroups;
    for (const CPeptide& peptide : vPeptides) {
        mapGroups[peptide.m_strProteinName] += peptide.m_iSpectralCount;
    }
    Report("Load " + std::to_string(mapGroups.size()) + " protein groups.\n");

    ReadFastaFile(basicParameters, vProteins, mapGroups);
    WriteIdentProteinsWithoutSeq(basicParameters, vProteins, mapGroups);
    Report("There are " + std::to_string(vProteins.size()) + " proteins which have sequence in the fasta file.\n");
}
