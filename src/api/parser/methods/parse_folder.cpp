#include "api/parser/methods/parse_folder.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <utility>

#include "api/parser/attachment_name.h"
#include "api/parser/exceptions/exceptions.h"
#include "api/parser/methods/parse_main.h"
#include "api/parser/ordered_work.h"
#include "platform/files/files.h"
#include "platform/files/folders.h"
#include "platform/files/output_target.h"
#include "platform/system/environment.h"

namespace accbridge::parser {

namespace {

bool endsWith(const std::string& text, const char* suffix) {
  const std::string_view tail(suffix);
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Worker threads for a folder: one per core, or ACCBRIDGE_PARSER_THREADS.
unsigned parserThreads() {
  constexpr unsigned kMost = 64;
  if (const auto pinned = platform::environmentValue("ACCBRIDGE_PARSER_THREADS")) {
    try {
      const unsigned long count = std::stoul(*pinned);
      if (count >= 1) return static_cast<unsigned>(std::min<unsigned long>(count, kMost));
    } catch (const std::exception&) {
      // not a number: the default below
    }
  }
  return std::clamp(std::thread::hardware_concurrency(), 1U, kMost);
}

// The invoices being converted or waiting to be written amount to at most
// this many bytes of input between them (a larger one passes alone): a
// document's memory grows with its size, and invoices carrying large
// attachments would otherwise be held several per worker.
constexpr std::size_t kMostBytesInHand = std::size_t{64} << 20;
// A reader keeps the room its largest document took; after a document this
// large it is made anew, so that a worker waiting for its turn holds little.
constexpr std::uintmax_t kLargeDocumentBytes = std::uintmax_t{4} << 20;

// The size of each file, as a measure of what converting it takes; 0 for a
// file whose size cannot be learnt (its reading will tell).
std::vector<std::uintmax_t> fileSizes(const std::vector<std::string>& files,
                                      const std::string& input_folder) {
  std::vector<std::uintmax_t> sizes;
  sizes.reserve(files.size());
  for (const std::string& name : files) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(
        platform::pathFromUtf8(platform::joinUtf8Path(input_folder, name)), error);
    sizes.push_back(error ? 0 : size);
  }
  return sizes;
}

OutputFileException prepareFailure(const std::string& output_dir, const std::string& cause) {
  return OutputFileException("Failed to prepare output directory '" + output_dir + "': " + cause);
}

// Entries that cannot be read as files (a pipe would hang the run) are the
// folder's input error, found before any file is converted, as other names are.
void refuseSpecialFiles(const std::vector<std::string>& files, const std::string& input_folder) {
  std::string special;
  for (const std::string& name : files) {
    if (!isPipeDeviceOrSocket(platform::joinUtf8Path(input_folder, name))) continue;
    if (!special.empty()) special += ", ";
    special += name;
  }
  if (!special.empty()) {
    throw InputFileException("Pipes, devices or sockets found in input folder '" + input_folder +
                             "': " + special);
  }
}

}  // namespace

std::string subfolderName(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) return fileName;
  const bool onlyDotsBefore =
      std::all_of(fileName.begin(), fileName.begin() + static_cast<std::ptrdiff_t>(dot),
                  [](char c) { return c == '.'; });
  return onlyDotsBefore ? fileName : fileName.substr(0, dot);
}

std::vector<std::string> subfolderNames(const std::vector<std::string>& fileNames) {
  std::vector<std::string> names;
  names.reserve(fileNames.size());
  // Compared as Windows compares names: an output folder on a share or a
  // Windows disk would merge "A" and "a" into one.
  std::unordered_set<std::string> taken;
  std::vector<std::size_t> displaced;
  for (std::size_t i = 0; i < fileNames.size(); ++i) {
    names.push_back(subfolderName(fileNames[i]));
    if (!taken.insert(nameKey(names.back())).second) displaced.push_back(i);
  }
  // Every file whose own subfolder name is free keeps it; only then do the
  // others get theirs, so that none of them takes a later file's name.
  for (const std::size_t i : displaced) {
    std::string name = fileNames[i];
    for (unsigned n = 2; !taken.insert(nameKey(name)).second; ++n) {
      name = fileNames[i] + "-" + std::to_string(n);
    }
    names[i] = std::move(name);
  }
  return names;
}

void MethodParseFolder::run(const Arguments& args) const {
  const auto input_folder = get_arg_value(args, ARGS_INPUT);
  const auto output_dir = get_arg_value(args, ARGS_DIR);
  if (!input_folder || input_folder->empty() || !output_dir || output_dir->empty()) {
    throw InputFileException(
        "Input folder path and output folder path/name must be provided with -i and -dir flags.");
  }
  if (!platform::pathExists(platform::pathFromUtf8(*input_folder))) {
    throw InputFileException("Input folder '" + *input_folder + "' does not exist.");
  }
  const Extras extras = extrasOf(args);
  ensure_output_apart_from_input(*input_folder, *output_dir);
  // The whole input is judged before the output folder is touched: a folder
  // that is refused leaves the previous run's results as they were.
  const std::vector<std::string> files = get_files_in_folder(*input_folder);
  const std::vector<std::string> xml_files = filter_xml_files(files, *input_folder);
  refuseSpecialFiles(xml_files, *input_folder);
  prepare_output_dir(*output_dir);
  const std::vector<std::string> converted =
      process_xml_files(xml_files, *input_folder, *output_dir, extras);
  write_input_file_list(converted, *output_dir);
}

void MethodParseFolder::ensure_output_apart_from_input(const std::string& input_folder,
                                                       const std::string& output_dir) const {
  bool holds = false;
  bool inside = false;
  try {
    const auto output = platform::resolvedPath(platform::pathFromUtf8(output_dir));
    const auto input = platform::resolvedPath(platform::pathFromUtf8(input_folder));
    holds = platform::containsPath(output, input);
    inside = !holds && platform::containsPath(input, output);
  } catch (const std::exception& error) {
    throw prepareFailure(output_dir, error.what());
  }
  if (holds) throw prepareFailure(output_dir, "the output folder holds the input folder.");
  // Made there, the output would be a stranger among the invoices: this run
  // and every later one would refuse the input for it.
  if (inside) throw prepareFailure(output_dir, "the output folder is inside the input folder.");
}

void MethodParseFolder::prepare_output_dir(const std::string& output_dir) const {
  try {
    const auto folder = platform::pathFromUtf8(output_dir);
    if (platform::entryKind(folder) == platform::EntryKind::missing) {
      platform::createFolders(folder);
      return;
    }
    for (const std::string& name : platform::listFolder(folder)) {
      const auto entry = folder / platform::pathFromUtf8(name);
      switch (platform::entryKind(entry)) {
        case platform::EntryKind::file:
        case platform::EntryKind::link:
          platform::removeEntry(entry);
          break;
        case platform::EntryKind::folder:
          platform::removeTree(entry);
          break;
        case platform::EntryKind::missing:  // gone meanwhile
        case platform::EntryKind::other:    // sockets, devices and the like stay
          break;
      }
    }
  } catch (const std::exception& error) {
    throw prepareFailure(output_dir, error.what());
  }
}

std::vector<std::string> MethodParseFolder::get_files_in_folder(
    const std::string& input_folder) const {
  std::vector<std::string> names = platform::listFolder(platform::pathFromUtf8(input_folder));
  if (names.empty()) {
    throw InputFileException("No files found in input folder '" + input_folder + "'.");
  }
  return names;
}

std::vector<std::string> MethodParseFolder::filter_xml_files(
    const std::vector<std::string>& files, const std::string& input_folder) const {
  std::string others;
  for (const std::string& name : files) {
    if (endsWith(name, ".xml") || endsWith(name, ".XML")) continue;
    if (!others.empty()) others += ", ";
    others += name;
  }
  if (!others.empty()) {
    throw InputFileException("Non-XML files found in input folder '" + input_folder +
                             "': " + others);
  }
  return files;
}

std::vector<std::string> MethodParseFolder::process_xml_files(
    const std::vector<std::string>& xml_files, const std::string& input_folder,
    const std::string& output_dir, const Extras& extras) const {
  std::vector<std::string> converted;
  converted.reserve(xml_files.size());
  const std::vector<std::string> subfolders = subfolderNames(xml_files);
  const std::vector<std::uintmax_t> sizes = fileSizes(xml_files, input_folder);
  // Resolved once: each listed name is one step below it.
  const auto absoluteInput = platform::absoluteNormal(platform::pathFromUtf8(input_folder));
  // Documents are read and converted on worker threads; folders and files are
  // made here, in listing order, so that a run looks exactly as if the files
  // were taken one after another.
  convertInOrder<ConvertedInvoice>(
      xml_files.size(), parserThreads(),
      [&] {
        return [this, &xml_files, &input_folder, &extras, &sizes,
                reader = std::make_unique<xml::Reader>()](std::size_t index) mutable {
          ConvertedInvoice invoice =
              convert(platform::joinUtf8Path(input_folder, xml_files[index]), *reader, extras);
          if (sizes[index] >= kLargeDocumentBytes) reader = std::make_unique<xml::Reader>();
          return invoice;
        };
      },
      [&](std::size_t index, ConvertedInvoice& invoice) {
        const std::string& name = xml_files[index];
        const std::string subfolder = platform::joinUtf8Path(output_dir, subfolders[index]);
        try {
          platform::createFolders(platform::pathFromUtf8(subfolder));
        } catch (const std::exception& error) {
          throw ProcessingException("Skipping file '" + name +
                                    "' due to folder creation error: " + error.what());
        }
        try {
          // The subfolder is new: the output folder was emptied, and no two
          // files share a subfolder.
          commit(invoice, subfolder, Placing::fresh);
        } catch (...) {
          const std::string message = messageOf(std::current_exception());
          // A failed deletion replaces the report on the file and passes on as is.
          const auto folder = platform::pathFromUtf8(subfolder);
          if (platform::entryKind(folder) != platform::EntryKind::missing) {
            platform::removeTree(folder);
          }
          throw ProcessingException("Error processing file " + name + ": " + message);
        }
        converted.push_back(platform::pathToUtf8(
            (absoluteInput / platform::pathFromUtf8(name)).lexically_normal().make_preferred()));
      },
      kMostBytesInHand,
      [&sizes](std::size_t index) {
        return static_cast<std::size_t>(std::min<std::uintmax_t>(sizes[index], SIZE_MAX));
      });
  return converted;
}

void MethodParseFolder::write_input_file_list(const std::vector<std::string>& successful_xml_paths,
                                              const std::string& output_dir) const {
  const std::string list_path = platform::joinUtf8Path(output_dir, "inputFileList.txt");
  std::string text;
  for (const std::string& path : successful_xml_paths) {
    text += path;
    text += '\n';
  }
  try {
    platform::OutputTarget target(platform::pathFromUtf8(list_path));
    platform::commitText(target, text);
  } catch (const std::exception& error) {
    throw OutputFileException("Failed to write input file list to '" + list_path +
                              "': " + error.what());
  }
}

}  // namespace accbridge::parser
