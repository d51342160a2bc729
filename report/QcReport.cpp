#include "report/QcReport.h"

#include "results/MultiQcFiles.h"

namespace {

// MultiQC settings for this result directory's report: sections in the order of the workflow, and
// plots drawn as pictures, since Debian's MultiQC fetches its charting script from the web and an
// interactive plot stays empty offline; and no folder path of the machine in the header, as reports
// are passed on. MultiQC reads the file by itself when started in the result directory, otherwise
// with -c. Higher module order comes first, lower section order comes first.
const char* kMultiQcConfig = "# MultiQC settings for the QC report of this result directory:\n"
                             "#     multiqc -c RESULT/multiqc_config.yaml RESULT\n"
                             "title: \"Peptide detectability run\"\n"
                             "subtitle: \"Identification run, trypsin cleavage model and peptide detectability model\"\n"
                             "plots_force_flat: true\n"
                             "show_analysis_paths: false\n"
                             "report_section_order:\n"
                             "  orvan_run: {order: 300}\n"
                             "  orvan_cleavage_model: {order: 200}\n"
                             "  orvan_detectability_model: {order: 100}\n"
                             "  orvan_run_funnel: {order: 10}\n"
                             "  orvan_protein_filter: {order: 20}\n"
                             "  orvan_cleavage_weights: {order: 10}\n"
                             "  orvan_cleavage_roc: {order: 20}\n"
                             "  orvan_cleavage_scores: {order: 30}\n"
                             "  orvan_detectability_metrics: {order: 10}\n"
                             "  orvan_detectability_abundance: {order: 15}\n"
                             "  orvan_detectability_roc: {order: 20}\n"
                             "  orvan_detectability_pr: {order: 30}\n"
                             "  orvan_detectability_scores: {order: 40}\n"
                             "  orvan_detectability_topk: {order: 50}\n";

} // namespace

std::vector<std::string> WriteAllQcFiles(const std::string& strResultPath, CRunReporter& reporter)
{
    std::vector<std::string> vWritten = WriteRunQcFiles(strResultPath, reporter);
    for (const std::string& strPath : WriteCleavageModelQcFiles(strResultPath, reporter)) {
        vWritten.push_back(strPath);
    }
    for (const std::string& strPath : WriteDetectabilityModelQcFiles(strResultPath, reporter)) {
        vWritten.push_back(strPath);
    }
    if (!vWritten.empty()) {
        vWritten.push_back(WriteResultText(strResultPath, "multiqc_config.yaml", kMultiQcConfig, reporter));
    }
    return vWritten;
}

std::vector<std::string> WriteQcFilesOfPart(const std::string& strResultPath, const std::string& strPart,
                                            CRunReporter& reporter)
{
    if (strPart == "all") {
        return WriteAllQcFiles(strResultPath, reporter);
    }
    if (strPart == "run") {
        return WriteRunQcFiles(strResultPath, reporter);
    }
    if (strPart == "cleavage") {
        return WriteCleavageModelQcFiles(strResultPath, reporter);
    }
    return WriteDetectabilityModelQcFiles(strResultPath, reporter);
}
