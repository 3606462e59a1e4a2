/*
 * Runs the list and object converters on parsed JSON and compares the bytes of the file they leave
 * behind. The fixture gives each test a directory of its own, and convert turns a JsonToCsvError
 * into a message, so the file can be inspected after success and failure alike. The cases fix the
 * format, with semicolons, CRLF line ends and quotes only where needed. They also separate wrong
 * shapes, which leave the file untouched, from failures while writing, which keep the records
 * written so far.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "api/utils/parse_json_list_to_csv.h"
#include "api/utils/parse_json_object_to_csv.h"

namespace accbridge {
namespace {

// These are the whole messages: a wrong shape is reported without the "Failed to write CSV: "
// prefix that failures while writing carry.
constexpr const char* kNotAList = "Data must be a non-empty list";
constexpr const char* kNotAnObject = "Data must be a dictionary";

class JsonToCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test name keeps tests of this fixture out of each other's files when they run at the
    // same time.
    dir_ =
        std::filesystem::temp_directory_path() /
        ("accbridge-json-csv-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that ended before TearDown may have left; a directory that does not exist
    // is no error here.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path file() const { return dir_ / "out.csv"; }

  std::string content() const {
    // Binary mode keeps \r\n as two bytes on every platform, so the line ends can be compared
    // exactly.
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The temporary stream closes at the end of the statement, so the bytes are in the file before a
  // converter opens it.
  void leaveEarlierFile() const { std::ofstream(file(), std::ios::binary) << "earlier run"; }

  // The converter's message, or nothing when it succeeded.
  template <typename Converter>
  std::optional<std::string> convert(Converter converter, const std::string& json) const {
    const json::Document document = json::Document::parse(json);
    try {
      converter(document.root(), file());
      return std::nullopt;
    } catch (const JsonToCsvError& error) {
      // The text is copied because the exception object ends with the handler.
      return std::string(error.what());
    }
  }

  std::filesystem::path dir_;
};

struct Written {
  const char* json;
  const char* csv;
};

TEST_F(JsonToCsvTest, ListsBecomeOneRecordPerElement) {
  // A field with a semicolon, quote or line break is quoted and its quotes are doubled, so a lone
  // quote becomes four. Null and missing members give an empty field, but in a one-column record
  // that field is written as "" so that the line is not blank. [{}] has no columns and gives two
  // bare line ends.
  const Written cases[] = {
      {R"([{"a": "x;y", "b": "\""}])", "a;b\r\n\"x;y\";\"\"\"\"\r\n"},
      {R"([{"a": null, "b": true, "c": 1.0, "d": 1e-05, "e": 1e16, "f": 7}])",
       "a;b;c;d;e;f\r\n;True;1.0;1e-05;1e+16;7\r\n"},
      {R"([{"a": "one\ntwo", "b": 1}])", "a;b\r\n\"one\ntwo\";1\r\n"},
      {R"([{"a": null}, {"a": ""}, {}])", "a\r\n\"\"\r\n\"\"\r\n\"\"\r\n"},
      {R"([{"a": 1, "b": 2}, {"b": 3}])", "a;b\r\n1;2\r\n;3\r\n"},
      {R"([{}])", "\r\n\r\n"},
      {R"([{"n": ["it's"]}])", "n\r\n\"[\"\"it's\"\"]\"\r\n"},
      {R"([{"Šifra": "Količina čćžšđ"}])", "Šifra\r\nKoličina čćžšđ\r\n"},
      {R"([{"x": {"y": [1, null, false, {}]}, "big": 123456789012345678901234567890}])",
       "x;big\r\n{'y': [1, None, False, {}]};123456789012345678901234567890\r\n"},
      // A name that occurs twice is one column with its last value, as in a map.
      {R"([{"a": 1, "b": 2, "a": 3}, {"b": 4, "a": 5}])", "a;b\r\n3;2\r\n5;4\r\n"},
  };
  for (const Written& c : cases) {
    EXPECT_EQ(convert(parse_json_list_to_csv, c.json), std::nullopt) << c.json;
    // All cases write to the same file, so this also shows that a conversion replaces the earlier
    // content and does not append to it.
    EXPECT_EQ(content(), c.csv) << c.json;
  }
}

TEST_F(JsonToCsvTest, ObjectsBecomeOneRecord) {
  const Written cases[] = {
      {R"({"ElectronicId": 42, "Sent": null, "Note": "a;b"})",
       "ElectronicId;Sent;Note\r\n42;;\"a;b\"\r\n"},
      {R"({"only": null})", "only\r\n\"\"\r\n"},
      // Every kind of value in its cell form; a repeated name keeps its last value.
      {R"({"a": null, "b": true, "c": 1.0, "d": 1e-05, "e": 1e16, "f": 7,
           "g": {"x": [1, null, true, "q"]}, "f": 8})",
       "a;b;c;d;e;f;g\r\n;True;1.0;1e-05;1e+16;8;{'x': [1, None, True, 'q']}\r\n"},
      {R"({})", "\r\n\r\n"},
  };
  for (const Written& c : cases) {
    EXPECT_EQ(convert(parse_json_object_to_csv, c.json), std::nullopt) << c.json;
    EXPECT_EQ(content(), c.csv) << c.json;
  }
}

TEST_F(JsonToCsvTest, WrongShapesLeaveTheFileAlone) {
  struct Case {
    bool list;
    const char* json;
    const char* message;
  };
  const Case cases[] = {
      {true, "[]", kNotAList},
      {true, R"({"a": 1})", kNotAList},
      {true, R"("text")", kNotAList},
      {true, "null", kNotAList},
      {false, R"([{"a": 1}])", kNotAnObject},
      {false, "null", kNotAnObject},
      {false, "7", kNotAnObject},
  };
  for (const Case& c : cases) {
    // Written anew for each case: a converter that opened the file before checking the shape would
    // empty it and fail the comparison below.
    leaveEarlierFile();
    const auto message = c.list ? convert(parse_json_list_to_csv, c.json)
                                : convert(parse_json_object_to_csv, c.json);
    EXPECT_EQ(message, c.message) << c.json;
    EXPECT_EQ(content(), "earlier run") << c.json;
  }
}

TEST_F(JsonToCsvTest, FailureMidwayKeepsWhatWasWritten) {
  // The first object sets the columns. In the first case the unknown z stops the second record, so
  // the header and the first record stay and the third is never reached. When the first element is
  // no object, not even a header is written, yet the earlier content is gone.
  const Written cases[] = {
      {R"([{"a": 1}, {"a": 2, "z": 3}, {"a": 4}])", "a\r\n1\r\n"},
      {R"([{"a": 1}, 5])", "a\r\n1\r\n"},
      {R"(["first is a string"])", ""},
  };
  for (const Written& c : cases) {
    leaveEarlierFile();
    const auto message = convert(parse_json_list_to_csv, c.json);
    ASSERT_TRUE(message.has_value()) << c.json;
    // rfind from position 0 can only match at the start, so this tests for a prefix. The next line
    // asks for a reason after it.
    EXPECT_EQ(message->rfind("Failed to write CSV: ", 0), 0u) << *message;
    EXPECT_GT(message->size(), std::string("Failed to write CSV: ").size()) << *message;
    EXPECT_EQ(content(), c.csv) << c.json;
  }
}

TEST_F(JsonToCsvTest, UnwritablePathIsAWriteFailure) {
  const std::filesystem::path missing = dir_ / "missing" / "out.csv";
  const json::Document list = json::Document::parse(R"([{"a": 1}])");
  const json::Document object = json::Document::parse(R"({"a": 1})");
  // One path lies in a directory that does not exist, the other is itself a directory; neither can
  // be opened as a file.
  for (const auto& path : {missing, dir_}) {
    try {
      parse_json_list_to_csv(list.root(), path);
      ADD_FAILURE() << "no failure for " << path;
    } catch (const JsonToCsvError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Failed to write CSV: ", 0), 0u) << error.what();
    }
    try {
      parse_json_object_to_csv(object.root(), path);
      ADD_FAILURE() << "no failure for " << path;
    } catch (const JsonToCsvError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("Failed to write CSV: ", 0), 0u) << error.what();
    }
  }
  // The converters must report the missing directory, not create it.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace
}  // namespace accbridge
