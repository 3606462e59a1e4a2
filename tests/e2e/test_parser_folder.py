"""The parser service with ParseFolder: every invoice file of a folder, each
into a subfolder of its own, and the list of converted files."""

import os
import shutil
import unittest

from harness import running_under_emulator
from parser_support import (ParserTestCase, body_csv, header_csv, invoice, native_join,
                            native_path, result_error)

MISSING_ARGS = ("Input folder path and output folder path/name must be provided with -i and "
                "-dir flags.")


def needs_links(test):
    return unittest.skipIf(running_under_emulator() or not hasattr(os, "symlink"),
                           "needs POSIX symbolic links")(test)


class FolderCase(ParserTestCase):
    def make_input(self, names, folder="in"):
        """Invoice files whose number is their name; gives the names in the
        folder's own listing order, which the run must follow."""
        os.makedirs(self.path(folder), exist_ok=True)
        for name in names:
            self.write(os.path.join(folder, name), invoice(name, [("1", name)]))
        return self.listing(folder)

    def assertConverted(self, name, subfolder):
        self.assertEqual(self.read("out", subfolder, "header.csv"), header_csv(name))
        self.assertEqual(self.read("out", subfolder, "body.csv"), body_csv(("1", name)))

    def assertInListingOrder(self, actual, expected):
        """Natively the run lists a folder in the order os.listdir gives, the
        file system's own. Under wine the listing passes through wine, whose
        order Python cannot see, so only the names themselves are compared."""
        if running_under_emulator():
            self.assertEqual(sorted(actual), sorted(expected))
        else:
            self.assertEqual(actual, expected)

    def assertFileList(self, folder, names):
        """inputFileList.txt: the absolute paths of `names` inside `folder`,
        in listing order, each line ended by CR LF."""
        text = self.read("out", "inputFileList.txt").decode("utf-8")
        self.assertTrue(text.endswith("\r\n"), text)
        lines = text[:-2].split("\r\n")
        self.assertInListingOrder(lines, [native_path(os.path.join(self.tmp, folder, n))
                                          for n in names])

    def program_order(self, folder="in"):
        """The order in which a run converts the files of `folder`, learnt
        from a successful run's inputFileList.txt."""
        self.assertRan(self.run_parser("ParseFolder", "-i", folder, "-dir", "order-probe"))
        self.assertResult(b"OK")
        with open(self.path("order-probe", "inputFileList.txt"), encoding="utf-8") as f:
            return [line.rstrip("\r\n").replace("\\", "/").rsplit("/", 1)[1] for line in f]


class ParseFolderTest(FolderCase):
    def test_converts_every_file_in_listing_order(self):
        order = self.make_input(["b.xml", "a.b.xml", "C.XML", ".xml", "račun.xml"])
        result = self.run_parser("ParseFolder", "-i", "in", "-dir", "out")
        self.assertRan(result)
        self.assertResult(b"OK")
        for name, subfolder in [("b.xml", "b"), ("a.b.xml", "a.b"), ("C.XML", "C"),
                                (".xml", ".xml"), ("račun.xml", "račun")]:
            self.assertConverted(name, subfolder)
        self.assertEqual(sorted(self.listing("out")),
                         sorted(["b", "a.b", "C", ".xml", "račun", "inputFileList.txt"]))
        # Relative -i, absolute normalised paths, in the order of conversion.
        self.assertFileList("in", order)

    def test_paths_in_the_list_are_normalised(self):
        self.make_input(["a.xml"], folder="deep/in")
        self.assertRan(self.run_parser("ParseFolder", "-i", "deep/./in/../in/", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertFileList(os.path.join("deep", "in"), ["a.xml"])

    @unittest.skipIf(running_under_emulator(), "needs a case-sensitive file system")
    def test_files_whose_subfolder_names_meet_get_one_each(self):
        # The first file in listing order keeps its subfolder; a later one
        # whose subfolder is taken (letters compared without case) gets its
        # whole name, with -2 when that is a subfolder too. A file never loses
        # its own name to another. Each expectation is given the listing order.
        def pair(o):
            return {o[0]: o[0][:-4], o[1]: o[1]}

        def triple(o):
            first, later = [n for n in o if n in ("a.xml", "a.XML")]
            return {"a.XML.xml": "a.XML", first: "a",
                    later: "a.xml" if later == "a.xml" else "a.XML-2"}

        cases = [
            (["x.xml", "x.XML"], pair),
            (["Ab.xml", "ab.xml"], pair),
            ([".xml", ".xml.xml"], lambda o: {o[0]: ".xml", o[1]: o[1] + "-2"
                                              if o[1] == ".xml" else o[1]}),
            (["a.xml", "a.XML", "a.XML.xml"], triple),
        ]
        for names, expected in cases:
            with self.subTest(names=names):
                shutil.rmtree(self.path("in"), ignore_errors=True)
                order = self.make_input(names)
                self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
                self.assertResult(b"OK")
                subfolders = expected(order)
                for name, subfolder in subfolders.items():
                    self.assertConverted(name, subfolder)
                self.assertEqual(sorted(self.listing("out")),
                                 sorted(list(subfolders.values()) + ["inputFileList.txt"]))
                self.assertFileList("in", order)

    def test_missing_or_empty_arguments(self):
        self.make_input(["a.xml"])
        for args in ([], ["-i", "in"], ["-dir", "out"], ["-i", "in", "-dir"],
                     ["-i", "", "-dir", "out"], ["-i", "in", "-dir", ""]):
            with self.subTest(args=args):
                self.assertRan(self.run_parser("ParseFolder", *args))
                self.assertResult(result_error(100, "Input error - " + MISSING_ARGS))
                self.assertFalse(os.path.exists(self.path("out")))

    def test_missing_input_folder(self):
        self.write("out/old.txt", "kept")
        self.assertRan(self.run_parser("ParseFolder", "-i", "no/such", "-dir", "out"))
        self.assertResult(result_error(100, "Input error - Input folder 'no/such' does not exist."))
        self.assertEqual(self.read("out", "old.txt"), b"kept")

    def test_empty_input_folder(self):
        os.mkdir(self.path("in"))
        self.write("out/old/header.csv", "old")
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(result_error(100, "Input error - No files found in input folder 'in'."))
        self.assertEqual(self.read("out", "old", "header.csv"), b"old")

    def snapshot(self, folder):
        found = {}
        for parent, _, files in os.walk(self.path(folder)):
            for name in files:
                path = os.path.join(parent, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, self.path(folder))] = f.read()
        return found

    def test_a_refused_input_leaves_the_previous_results_alone(self):
        # The whole input is judged before the output folder is emptied.
        def stray_name():
            self.make_input(["a.xml"])
            self.write("in/notes.txt", "notes")

        def pipe_inside():
            self.make_input(["a.xml"])
            os.mkfifo(self.path("in", "p.xml"))

        cases = [
            ("a stray notes.txt", stray_name, 100),
            ("an empty folder", lambda: os.mkdir(self.path("in")), 100),
            ("a file", lambda: self.write("in", invoice("1")), 999),
        ]
        if hasattr(os, "mkfifo") and not running_under_emulator():
            cases += [("a pipe inside", pipe_inside, 100),
                      ("a pipe", lambda: os.mkfifo(self.path("in")), 999)]
        self.make_input(["old.xml"], folder="previous")
        self.assertRan(self.run_parser("ParseFolder", "-i", "previous", "-dir", "out"))
        self.assertResult(b"OK")
        before = self.snapshot("out")
        for label, make_input, code in cases:
            with self.subTest(label):
                if os.path.isdir(self.path("in")):
                    shutil.rmtree(self.path("in"))
                elif os.path.lexists(self.path("in")):
                    os.remove(self.path("in"))
                make_input()
                self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out",
                                               timeout=30))
                self.assertTrue(self.read("result.txt").startswith(
                    f"error_code: {code}\r\n".encode()), self.read("result.txt"))
                self.assertEqual(self.snapshot("out"), before)

    def test_non_xml_names_fail_the_whole_folder(self):
        self.make_input(["a.xml", "b.txt", "c.Xml", "d.xml.bak", "e.XML"])
        os.mkdir(self.path("in", "sub"))
        os.mkdir(self.path("in", "folder.xml"))
        self.write("out/old.txt", "old")
        order = self.listing("in")
        others = [n for n in order if n in ("b.txt", "c.Xml", "d.xml.bak", "sub")]
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        named = self.assertResultStartsWith(
            100, "Input error - Non-XML files found in input folder 'in': ")
        self.assertInListingOrder(named.split(", "), others)
        self.assertEqual(self.listing("out"), ["old.txt"])

    def test_input_path_naming_a_file_fails_when_listed(self):
        self.write("single.xml", invoice("1"))
        self.write("out/old.txt", "old")
        self.assertRan(self.run_parser("ParseFolder", "-i", "single.xml", "-dir", "out"))
        self.assertResultStartsWith(999, "Unknown error - ")
        self.assertEqual(self.listing("out"), ["old.txt"])

    def test_output_path_naming_a_file(self):
        self.make_input(["a.xml"])
        self.write("out", "a file")
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResultStartsWith(200, "Output error - Failed to prepare output directory 'out': ")
        self.assertEqual(self.read("out"), b"a file")

    def test_a_failing_file_ends_the_run_and_loses_its_subfolder(self):
        self.make_input(["one.xml", "two.xml", "three.xml"])
        first, second, _ = self.program_order()
        self.write(os.path.join("in", second), "<Invoice><unclosed></Invoice>")
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResultStartsWith(
            300, f"Processing error - Error processing file {second}: "
                 "Error reading or parsing XML file: ")
        self.assertConverted(first, first[:-4])
        self.assertEqual(self.listing("out"), [first[:-4]])

    def test_a_folder_named_like_an_invoice_fails_on_reading(self):
        self.make_input(["a.xml"])
        os.mkdir(self.path("in", "sub.xml"))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResultStartsWith(300, "Processing error - Error processing file sub.xml: ")
        # a.xml is converted when it comes first; sub.xml's subfolder is gone.
        self.assertIn(self.listing("out"), (["a"], []))

    @unittest.skipIf(running_under_emulator() or not hasattr(os, "mkfifo"), "needs a POSIX pipe")
    def test_a_pipe_named_like_an_invoice_is_an_input_error_not_a_hang(self):
        # Opening a pipe for reading waits for a writer; nothing ever writes.
        self.make_input(["a.xml"])
        os.mkfifo(self.path("in", "p.xml"))
        os.symlink("p.xml", self.path("in", "link.xml"))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out", timeout=30))
        text = self.read("result.txt")
        self.assertTrue(text.startswith(result_error(
            100, "Input error - Pipes, devices or sockets found in input folder 'in': ")), text)
        self.assertEqual(sorted(text.split(b": ")[-1].split(b", ")), [b"link.xml", b"p.xml"])
        self.assertFalse(os.path.exists(self.path("out")))
        # One invoice alone is refused the same way.
        self.assertRan(self.run_parser("ParseEracun", "-i", "in/p.xml", "-dir", "one",
                                       timeout=30))
        self.assertResult(result_error(100, "Input error - Error reading or parsing XML file: "
                                            "'in/p.xml' is not a file but a pipe, a device or a "
                                            "socket"))

    @unittest.skipIf(running_under_emulator(), "Windows refuses the long output folder itself")
    def test_subfolder_that_cannot_be_created(self):
        # A path beyond the file system's limit: the output folder itself can
        # be made, its subfolder for a long file name cannot.
        long_stem = "s" * 250
        self.make_input([long_stem + ".xml"])
        output_dir = os.path.join(*(["o" * 250] * 16))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", output_dir))
        self.assertResultStartsWith(
            300, f"Processing error - Skipping file '{long_stem}.xml' due to folder creation "
                 "error: ")
        self.assertEqual(os.listdir(self.path(output_dir)), [])

    @needs_links
    def test_output_folder_is_emptied_without_following_links(self):
        self.make_input(["a.xml"])
        self.write("keep/file.txt", "target file")
        self.write("keep/folder/inner.txt", "target folder")
        self.write("out/old.txt", "old")
        self.write("out/tree/deeper/old.csv", "old")
        os.symlink(self.path("keep", "folder"), self.path("out", "tree", "link-inside"))
        os.symlink(self.path("keep", "file.txt"), self.path("out", "file-link"))
        os.symlink(self.path("keep", "folder"), self.path("out", "folder-link"))
        os.symlink(self.path("keep", "nowhere"), self.path("out", "dangling"))
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResult(b"OK")
        self.assertEqual(sorted(self.listing("out")), ["a", "inputFileList.txt"])
        self.assertEqual(self.read("keep", "file.txt"), b"target file")
        self.assertEqual(self.read("keep", "folder", "inner.txt"), b"target folder")

    def test_output_folder_that_holds_the_input_is_refused(self):
        work = self.path("work")
        cases = [
            ("in", "in"),
            ("in", "."),
            ("in", work),
            ("in", "in/../in/"),
            ("parent/in", "parent"),
            ("single.xml", "."),
        ]
        for input_folder, output_dir in cases:
            with self.subTest(input=input_folder, output=output_dir):
                invoice_path = (os.path.join("work", input_folder, "a.xml")
                                if input_folder != "single.xml" else "work/single.xml")
                self.write(invoice_path, invoice("1"))
                before = sorted(os.walk(work))
                self.assertRan(self.run_parser("ParseFolder", "-i", input_folder, "-dir",
                                               output_dir, result="../result.txt", cwd=work))
                self.assertResult(result_error(
                    200, f"Output error - Failed to prepare output directory '{output_dir}': "
                         "the output folder holds the input folder."))
                self.assertEqual(sorted(os.walk(work)), before)

    def test_output_folder_inside_the_input_is_refused_before_it_is_made(self):
        work = self.path("work")
        cases = ["in/out", "in/out/deeper", "./in/../in/out", os.path.join(work, "in", "out"),
                 "in/existing"]
        for output_dir in cases:
            with self.subTest(output=output_dir):
                self.write("work/in/a.xml", invoice("1"))
                os.makedirs(os.path.join(work, "in", "existing"), exist_ok=True)
                before = sorted(os.walk(work))
                self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", output_dir,
                                               result="../result.txt", cwd=work))
                self.assertResult(result_error(
                    200, f"Output error - Failed to prepare output directory '{output_dir}': "
                         "the output folder is inside the input folder."))
                self.assertEqual(sorted(os.walk(work)), before)

    @needs_links
    def test_links_do_not_hide_that_the_output_holds_the_input(self):
        self.make_input(["a.xml"], folder="real/in")
        os.symlink(self.path("real"), self.path("alias"))
        for input_folder, output_dir in [("alias/in", "real"), ("real/in", "alias"),
                                         ("alias/in", "alias/in"), ("real/in", "alias/in/new")]:
            with self.subTest(input=input_folder, output=output_dir):
                self.assertRan(self.run_parser("ParseFolder", "-i", input_folder, "-dir",
                                               output_dir))
                self.assertResultStartsWith(200, "Output error - Failed to prepare output "
                                                 f"directory '{output_dir}': ")
                self.assertEqual(self.listing("real", "in"), ["a.xml"])

    @needs_links
    def test_parent_steps_after_a_link_are_taken_as_the_system_takes_them(self):
        # From "work", "alias/.." is the folder above the link's target, which
        # holds the input; read lexically it would be "work" itself.
        self.make_input(["a.xml"], folder="x/y/in")
        os.mkdir(self.path("work"))
        os.symlink(self.path("x", "y", "in"), self.path("work", "alias"))
        self.assertRan(self.run_parser("ParseFolder", "-i", self.path("x", "y", "in"), "-dir",
                                       "alias/..", result="../result.txt", cwd=self.path("work")))
        self.assertResultStartsWith(200, "Output error - Failed to prepare output directory "
                                         "'alias/..': ")
        self.assertEqual(self.listing("x", "y", "in"), ["a.xml"])

    def test_output_beside_the_input_is_fine(self):
        self.make_input(["a.xml"], folder="work/in")
        self.assertRan(self.run_parser("ParseFolder", "-i", "work/in", "-dir", "work/in-out"))
        self.assertResult(b"OK")

    def test_unwritable_file_list(self):
        self.make_input(["a.xml", "inputFileList.txt.xml"])
        # The subfolder of "inputFileList.txt.xml" is "inputFileList.txt":
        # a folder where the list should go.
        self.assertRan(self.run_parser("ParseFolder", "-i", "in", "-dir", "out"))
        self.assertResultStartsWith(
            200, "Output error - Failed to write input file list to "
                 f"'{native_join('out', 'inputFileList.txt')}': ")


class WorkerThreadsTest(FolderCase):
    """Documents are converted on worker threads that run ahead of the files
    being written; whatever the number of workers, a run must look as if the
    files were taken one after another in listing order."""

    THREADS = ("1", "2", "7")

    def run_with(self, threads, output):
        return self.run_parser("ParseFolder", "-i", "in", "-dir", output,
                               env=self.env(ACCBRIDGE_PARSER_THREADS=threads))

    def test_the_first_failure_in_listing_order_decides_while_workers_are_ahead(self):
        self.make_input([f"r{i:02d}.xml" for i in range(60)])
        order = self.program_order()
        # Two broken files: the later one, in the middle of the workers'
        # window, must leave no trace; nothing after the first is written.
        first_bad, second_bad = order[20], order[23]
        self.write(os.path.join("in", first_bad), "<Invoice><unclosed></Invoice>")
        self.write(os.path.join("in", second_bad), "")
        for threads in self.THREADS:
            with self.subTest(threads=threads):
                output = "out" + threads
                self.assertRan(self.run_with(threads, output))
                self.assertResultStartsWith(
                    300, f"Processing error - Error processing file {first_bad}: "
                         "Error reading or parsing XML file: ")
                self.assertEqual(sorted(self.listing(output)),
                                 sorted(name[:-4] for name in order[:20]))
                for name in order[:20]:
                    self.assertEqual(self.read(output, name[:-4], "header.csv"),
                                     header_csv(name))

    def test_every_file_converted_in_order(self):
        order = self.make_input([f"r{i:02d}.xml" for i in range(30)])
        for threads in self.THREADS:
            with self.subTest(threads=threads):
                self.assertRan(self.run_with(threads, "out"))
                self.assertResult(b"OK")
                for name in order:
                    self.assertConverted(name, name[:-4])
                self.assertFileList("in", order)

    @unittest.skipIf(running_under_emulator(), "needs a case-sensitive file system")
    def test_files_meeting_in_a_subfolder_name_get_theirs_in_listing_order(self):
        names = [f"s{i:02d}.xml" for i in range(12)] + [f"s{i:02d}.XML" for i in range(12)]
        order = self.make_input(names)
        for threads in self.THREADS:
            with self.subTest(threads=threads):
                self.assertRan(self.run_with(threads, "out"))
                self.assertResult(b"OK")
                for stem in sorted({name[:-4] for name in names}):
                    first, later = [n for n in order if n[:-4] == stem]
                    self.assertConverted(first, stem)
                    self.assertConverted(later, later)


if __name__ == "__main__":
    unittest.main()
