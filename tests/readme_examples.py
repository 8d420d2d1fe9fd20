"""Runs the output-reading examples of the README against a file the program
wrote, and compares what each prints with the text block that follows it in
the README, so that the README cannot drift from the program.

    readme_examples.py PROGRAM README EXAMPLE_INPUT numpy|struct|c|matlab [MATLAB_DIR]

The MATLAB example runs in GNU Octave with MATLAB_DIR (where
morvalde_read.m stands) on its path, and the numbers it prints must also be
those that the numpy example prints.  Exits 77 (skipped) when the numpy or
MATLAB examples are asked for and no Python with numpy, or no Octave, is
found.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77


def examples(readme):
    """(language, code, expected output) for each code block of the section
    "Reading the output" that is followed by a text block."""
    text = open(readme, encoding="utf-8").read()
    section = text.split("## Reading the output", 1)[1].split("\n## ", 1)[0]
    blocks = re.findall(r"```(\w+)\n(.*?)```", section, re.S)
    found = []
    for (language, code), (next_language, output) in zip(blocks, blocks[1:]):
        if language in ("python", "c", "matlab") and next_language == "text":
            found.append((language, code, output))
    return found


def python_with_numpy():
    for candidate in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
        if candidate and subprocess.run([candidate, "-c", "import numpy"],
                                        capture_output=True).returncode == 0:
            return candidate
    return None


def numbers(text):
    """The numbers of a printed text, in order, as floats."""
    return [float(n) for n in re.findall(r"-?\d+(?:\.\d+)?(?:e-?\d+)?", text)]


def main():
    program, readme, example_input, kind = sys.argv[1:5]
    matlab_dir = os.path.abspath(sys.argv[5]) if len(sys.argv) > 5 else ""
    chosen = []
    for language, code, output in examples(readme):
        uses_numpy = "numpy" in code
        if (kind == "numpy" and language == "python" and uses_numpy) or \
           (kind == "struct" and language == "python" and not uses_numpy) or \
           (kind == "c" and language == "c") or \
           (kind == "matlab" and language == "matlab"):
            chosen.append((language, code, output))
    if not chosen:
        print(f"no {kind} example found in the README")
        return 1
    interpreter = sys.executable
    if kind == "numpy":
        interpreter = python_with_numpy()
        if interpreter is None:
            print("skipped: no Python with numpy (Debian: apt-get install python3-numpy)")
            return SKIPPED
    if kind == "matlab":
        interpreter = shutil.which("octave-cli")
        if interpreter is None:
            print("skipped: no Octave (Debian: apt-get install octave)")
            return SKIPPED
        # The numbers the numpy example prints, but the first line's entry
        # size, which the MATLAB example does not print.
        numpy_output = next(output for language, code, output in examples(readme)
                            if language == "python" and "numpy" in code)
        lines = numpy_output.splitlines()
        numpy_numbers = numbers(lines[0])[:1] + numbers("\n".join(lines[1:]))

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([program, os.path.abspath(example_input), "results.bin"],
                       cwd=folder, check=True, capture_output=True)
        failures = 0
        for number, (language, code, expected) in enumerate(chosen, 1):
            if language == "python":
                path = os.path.join(folder, f"example{number}.py")
                open(path, "w").write(code)
                command = [interpreter, path]
            elif language == "matlab":
                path = os.path.join(folder, f"example{number}.m")
                open(path, "w").write(code)
                command = [interpreter, "--no-gui", "--quiet", "--norc",
                           "--eval", f"addpath('{matlab_dir}'); source('{path}');"]
            else:
                path = os.path.join(folder, f"example{number}.c")
                open(path, "w").write(code)
                binary = os.path.join(folder, f"example{number}")
                subprocess.run(["cc", "-std=c11", "-Wall", "-Werror", path, "-o", binary],
                               check=True)
                command = [binary]
            run = subprocess.run(command, cwd=folder, capture_output=True, text=True)
            if run.returncode != 0 or run.stdout != expected:
                failures += 1
                print(f"--- {kind} example {number} (exit {run.returncode})\n"
                      f"printed:\n{run.stdout}{run.stderr}\nthe README says:\n{expected}")
            elif kind == "matlab" and numbers(run.stdout) != numpy_numbers:
                failures += 1
                print(f"--- the MATLAB example printed {numbers(run.stdout)},\n"
                      f"the numpy example {numpy_numbers}")
        print(f"{len(chosen) - failures} passed, {failures} failed")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
