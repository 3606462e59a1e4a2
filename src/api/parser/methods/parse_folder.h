#pragma once

#include <string>
#include <vector>

#include "api/parser/methods/parse_main.h"

namespace accbridge::parser {

// Every invoice file of the folder after -i, each into a subfolder of its own
// in the folder after -dir, which is emptied once the input is found fit; the
// converted files are listed in inputFileList.txt there. The first failure
// ends the run.
class MethodParseFolder : public MethodParseEracunBase {
 public:
  MethodParseFolder() : MethodParseEracunBase("ParseFolder") {}
  void run(const Arguments& args) const override;

  // Emptying the output folder must never reach the invoices: refuses an
  // output folder that is the input folder or holds it (links resolved).
  void ensure_output_apart_from_input(const std::string& input_folder,
                                      const std::string& output_dir) const;
  // Deletes every entry (links as links, folders with their trees), or creates
  // the folder with its missing parents.
  void prepare_output_dir(const std::string& output_dir) const;
  // The names of all entries, in the folder's own order.
  std::vector<std::string> get_files_in_folder(const std::string& input_folder) const;
  // All the names when each ends in ".xml" or ".XML"; otherwise a failure
  // naming the others.
  std::vector<std::string> filter_xml_files(const std::vector<std::string>& files,
                                            const std::string& input_folder) const;
  // Converts each file in order, with the extras asked for; gives their
  // absolute, normalised paths.
  std::vector<std::string> process_xml_files(const std::vector<std::string>& xml_files,
                                             const std::string& input_folder,
                                             const std::string& output_dir,
                                             const Extras& extras = {}) const;
  void write_input_file_list(const std::vector<std::string>& successful_xml_paths,
                             const std::string& output_dir) const;
};

// The name without its last extension, unless nothing but dots precede it
// (".xml" stays ".xml").
std::string subfolderName(const std::string& fileName);

// The subfolder of each file, in the files' order: its subfolderName, unless
// that is the subfolderName of an earlier file (letters compared without
// case, as on Windows), as for "a.xml" and "a.XML" on a file system that
// tells them apart, or ".xml" and ".xml.xml". Such a file gets its whole name
// instead ("a.XML"), or that name with "-2", "-3", ... when it is taken too.
// No two files share a subfolder, and no file loses its own name to another.
std::vector<std::string> subfolderNames(const std::vector<std::string>& fileNames);

}  // namespace accbridge::parser
