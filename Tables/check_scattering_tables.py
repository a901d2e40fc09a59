#!/usr/bin/env python3
"""Check the installed scattering tables the way the suite's readers see them.

Every file is read by column exactly as the lookups read it: nxsection.dat with the layout
(1X,I3,2X,F10.6,2X,A5,F10.5,2X,F9.5,2X,F11.5), mxsection.dat as (1X,A4,7F9.4) then (5X,7F9.4),
xxsection.dat as a name in columns 1-4 followed by exactly two lines that hold nine numbers in
free format. Leading "!" lines are skipped; any other line is data. The values found are then
compared with well-known published numbers and with physical sums (f(0) of an X-ray form
factor is the electron count, <j0>(0) is 1), which catch a field in the wrong column or a
coefficient in the wrong order.

Plain Python 3, no packages needed:  python3 Tables/check_scattering_tables.py [directory]
Ends with "N passed, N failed" and a non-zero exit status when anything failed.
"""

import os
import re
import sys

# Element symbols by atomic number, written out here so that the check does not take Z
# from the tables it checks.
ELEMENTS = ("H He Li Be B C N O F Ne Na Mg Al Si P S Cl Ar K Ca Sc Ti V Cr Mn Fe Co Ni Cu Zn "
            "Ga Ge As Se Br Kr Rb Sr Y Zr Nb Mo Tc Ru Rh Pd Ag Cd In Sn Sb Te I Xe Cs Ba La Ce "
            "Pr Nd Pm Sm Eu Gd Tb Dy Ho Er Tm Yb Lu Hf Ta W Re Os Ir Pt Au Hg Tl Pb Bi Po At Rn "
            "Fr Ra Ac Th Pa U Np Pu Am Cm Bk Cf Es Fm Md No Lr").split()
ATOMIC_NUMBER = {symbol.upper(): z for z, symbol in enumerate(ELEMENTS, start=1)}


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, condition, what):
        if condition:
            self.passed += 1
        else:
            self.failed += 1
            print("FAIL: " + what)

    def close(self, what, found, expected, tolerance):
        self.check(found is not None and abs(found - expected) <= tolerance,
                   f"{what}: found {found}, expected {expected} +- {tolerance}")


# ------------------------------------------------------------------ reading as the readers do

def data_lines(path):
    """The lines from the first one that does not begin with "!" on (line ends removed),
    with their line numbers."""
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    first = 0
    while first < len(lines) and lines[first].startswith("!"):
        first += 1
    return [(number + 1, lines[number]) for number in range(first, len(lines))]


def column(line, first, last):
    """Columns first..last (1-based, inclusive), blank-padded like a Fortran record."""
    return line.ljust(last)[first - 1:last]


def read_real(text, decimals):
    """Fw.d input: blanks ignored, no decimal point means the last d digits are decimals."""
    squeezed = text.replace(" ", "")
    if squeezed == "":
        return 0.0
    if re.fullmatch(r"[+-]?\d+", squeezed):
        return int(squeezed) / 10 ** decimals
    return float(squeezed)


def written_fixed(text, decimals):
    """True when a field holds what Fw.d output writes: right-aligned, with exactly d
    decimals, so that reading it never falls back on the implied decimal point."""
    return re.fullmatch(r" *-?\d+\.\d{%d}" % decimals, text) is not None


def neutron_key(symbol):
    key = symbol.lstrip()[:5].ljust(5)
    return "".join(ch.lower() if "A" <= ch <= "Z" else ch for ch in key)


def form_factor_key(symbol):
    key = symbol.lstrip()[:4].ljust(4)
    return "".join(ch.upper() if "a" <= ch <= "z" else ch for ch in key)


def lookup_neutron(lines, symbol):
    """(Z, mass, b, coherent, absorption) of the symbol's record, or None (status 1)."""
    key = neutron_key(symbol)
    for _, line in lines:
        try:
            record = (int(column(line, 2, 4).replace(" ", "") or "0"),
                      read_real(column(line, 7, 16), 6), read_real(column(line, 24, 33), 5),
                      read_real(column(line, 36, 44), 5), read_real(column(line, 47, 57), 5))
        except ValueError:
            continue  # an unreadable line does not end the search
        if column(line, 19, 23) == key:
            return record
    return None


def lookup_magnetic(lines, symbol):
    """The 14 coefficients of the ion, or None."""
    key = form_factor_key(symbol)
    for index, (_, line) in enumerate(lines):
        if column(line, 2, 5) == key:
            if index + 1 >= len(lines):
                return None
            second = lines[index + 1][1]
            return ([read_real(column(line, 6 + 9 * k, 14 + 9 * k), 4) for k in range(7)]
                    + [read_real(column(second, 6 + 9 * k, 14 + 9 * k), 4) for k in range(7)])
    return None


def lookup_xray(lines, symbol):
    """The nine coefficients of the element or ion, or None."""
    key = form_factor_key(symbol)
    index = 0
    while index < len(lines):
        if column(lines[index][1], 1, 4) == key:
            values = []
            for _, line in lines[index + 1:index + 3]:
                values += line.replace(",", " ").split()
                if len(values) >= 9:
                    break
            if len(values) < 9:
                return None
            return [float(v) for v in values[:9]]
        index += 3
    return None


# ------------------------------------------------------------------ the three files

def check_no_late_comments(checks, name, lines):
    late = [number for number, line in lines if line.startswith("!")]
    checks.check(not late, f"{name}: '!' lines after the first record are read as data: lines {late}")


def check_neutron(checks, path):
    lines = data_lines(path)
    name = "nxsection.dat"
    check_no_late_comments(checks, name, lines)
    checks.check(len(lines) > 0, f"{name}: no records")
    symbols = {}
    element_masses = {}
    layout_faults = []
    for number, line in lines:
        faults = []
        if len(line.rstrip()) > 57:
            faults.append("longer than 57 columns")
        for first, last in ((1, 1), (5, 6), (17, 18), (34, 35), (45, 46)):
            if column(line, first, last).strip():
                faults.append(f"columns {first}-{last} not blank")
        if not re.fullmatch(r" *\d+", column(line, 2, 4)):
            faults.append("Z not an integer in columns 2-4")
        for first, last, decimals in ((7, 16, 6), (24, 33, 5), (36, 44, 5), (47, 57, 5)):
            if not written_fixed(column(line, first, last), decimals):
                faults.append(f"columns {first}-{last} not an F{last - first + 1}.{decimals} value")
        symbol = column(line, 19, 23)
        match = re.fullmatch(r"([a-z]{1,2})(\d{0,3}) *", symbol)
        if not match:
            faults.append(f"symbol field {symbol!r} not a lower-case left-adjusted symbol")
        if faults:
            layout_faults.append(f"line {number}: " + ", ".join(faults))
            continue
        z = int(column(line, 2, 4))
        mass = read_real(column(line, 7, 16), 6)
        coherent = read_real(column(line, 36, 44), 5)
        absorption = read_real(column(line, 47, 57), 5)
        key = symbol.strip()
        if key in symbols:
            layout_faults.append(f"line {number}: symbol {key} repeats line {symbols[key]}; "
                                 "the later record can never be found")
        symbols[key] = number
        letters, mass_number = match.group(1), match.group(2)
        expected_z = 1 if letters in ("d", "t") else ATOMIC_NUMBER.get(letters.upper())
        checks.check(expected_z == z, f"{name} line {number}: Z {z} for symbol {key}")
        checks.check(coherent >= 0 and absorption >= 0,
                     f"{name} line {number}: negative cross section")
        if mass_number:
            checks.check(abs(mass - int(mass_number)) < 0.1,
                         f"{name} line {number}: mass {mass} of isotope {key}")
        elif letters not in ("d", "t"):
            element_masses[letters] = (number, mass)
    checks.check(not layout_faults, f"{name}: layout:\n  " + "\n  ".join(layout_faults))
    for letters, (number, mass) in element_masses.items():
        z = ATOMIC_NUMBER[letters.upper()]
        checks.check(2 * z - 1 <= mass <= 2.6 * z + 3,
                     f"{name} line {number}: atomic mass {mass} implausible for Z = {z}")
    for symbol in ("h", "d", "c", "n", "o", "fe", "ni", "cu", "u"):
        checks.check(symbol in symbols, f"{name}: no record for {symbol}")

    # Published values (Sears 1992 for the elements and d; the isotopes' tabulations).
    published = [
        # symbol, b (fm), tolerance
        ("Fe", 9.45, 0.005), ("Ni", 10.3, 0.005), ("V", -0.3824, 0.00005), ("H", -3.7390, 0.00005),
        ("D", 6.671, 0.0005), ("C", 6.646, 0.0005), ("O", 5.803, 0.0005), ("Si", 4.1491, 0.00005),
        ("Ti", -3.438, 0.0005), ("Mn", -3.73, 0.005), ("Cu", 7.718, 0.0005), ("T", 4.792, 0.0005),
        ("Li7", -2.22, 0.005), ("Ni58", 14.4, 0.05), ("Ni62", -8.7, 0.05),
    ]
    for symbol, b, tolerance in published:
        record = lookup_neutron(lines, symbol)
        checks.close(f"{name}: b of {symbol}", record and record[2], b, tolerance)
    for symbol, which, value, tolerance in [
            ("Fe", 3, 11.22, 0.005), ("Ni", 3, 13.3, 0.05), ("V", 3, 0.0184, 0.00005),
            ("H", 3, 1.7568, 0.0001), ("B", 4, 767.0, 0.5), ("Gd", 4, 49700.0, 0.5),
            ("Cd", 4, 2520.0, 0.5), ("H", 4, 0.3326, 0.00005), ("B10", 4, 3835.0, 0.5),
            ("U235", 4, 680.9, 0.05), ("Fe", 1, 55.845, 0.0005), ("D", 1, 2.0141, 0.0001)]:
        record = lookup_neutron(lines, symbol)
        label = {1: "mass", 3: "coherent cross section", 4: "absorption cross section"}[which]
        checks.close(f"{name}: {label} of {symbol}", record and record[which], value, tolerance)
    record = lookup_neutron(lines, "fe")
    checks.check(record is not None and record[0] == 26, f"{name}: Z of fe")
    for typed in ("FE", "Fe", "fe", "  Fe"):
        checks.check(lookup_neutron(lines, typed) == record, f"{name}: {typed!r} does not find fe")
    for absent in ("xx", "nickel", "ni58x", "f e"):
        checks.check(lookup_neutron(lines, absent) is None, f"{name}: {absent!r} found a record")
    return len(lines)


def check_magnetic(checks, path):
    lines = data_lines(path)
    name = "mxsection.dat"
    check_no_late_comments(checks, name, lines)
    checks.check(len(lines) > 0 and len(lines) % 2 == 0, f"{name}: {len(lines)} data lines, not pairs")
    fields = [(6 + 9 * k, 14 + 9 * k) for k in range(7)]
    layout_faults = []
    symbols = {}
    for index in range(0, len(lines) - 1, 2):
        (number, first), (_, second) = lines[index], lines[index + 1]
        faults = []
        for line, lead in ((first, 1), (second, 5)):
            if len(line.rstrip()) > 68:
                faults.append("longer than 68 columns")
            for a, b in fields:
                if not written_fixed(column(line, a, b), 4):
                    faults.append(f"columns {a}-{b} not an F9.4 value")
        if first[:1] != " ":
            faults.append("column 1 not blank")
        if column(second, 1, 5).strip():
            faults.append("columns 1-5 of the second line not blank")
        symbol = column(first, 2, 5)
        if not re.fullmatch(r"[A-Z]{1,2}(\d[+-])? *", symbol):
            faults.append(f"symbol {symbol!r} not an upper-case left-adjusted ion")
        elif symbol in symbols:
            faults.append(f"symbol {symbol.strip()} repeats line {symbols[symbol]}")
        symbols.setdefault(symbol, number)
        if faults:
            layout_faults.append(f"line {number}: " + ", ".join(faults))
            continue
        j0 = lookup_magnetic(lines, symbol)[:7]
        checks.close(f"{name}: <j0>(0) = A+B+C+D of {symbol.strip()}", j0[0] + j0[2] + j0[4] + j0[6], 1.0, 0.01)
    checks.check(not layout_faults, f"{name}: layout:\n  " + "\n  ".join(layout_faults))

    # Published <j0> and <j2> coefficients (Brown, International Tables Vol. C, 4.4.5).
    published = {
        "Fe2+": ([0.0263, 34.9597, 0.3668, 15.9435, 0.6188, 5.5935, -0.0119],
                 [1.6490, 16.5593, 1.9064, 6.1325, 0.5206, 2.1370, 0.0035]),
        "Mn2+": ([0.4220, 17.6840, 0.5948, 6.0050, 0.0043, -0.6090, -0.0219], None),
        "Cu2+": ([0.0232, 34.9686, 0.4023, 11.5640, 0.5882, 3.8428, -0.0137],
                 [1.5189, 10.4779, 1.1512, 3.8132, 0.2918, 1.3979, 0.0017]),
    }
    for symbol, (j0, j2) in published.items():
        found = lookup_magnetic(lines, symbol)
        checks.check(found is not None, f"{name}: {symbol} not found")
        if found:
            # The compilation carries the <j2> exponents to three decimals only.
            for what, ours, theirs, tolerance in (("<j0>", found[:7], j0, 0.00005),
                                                  ("<j2>", found[7:], j2 or found[7:], 0.0011)):
                checks.check(all(abs(x - y) <= tolerance for x, y in zip(ours, theirs)),
                             f"{name}: {what} of {symbol}: {ours} against {theirs}")
    fe = lookup_magnetic(lines, "Fe")
    checks.check(fe is not None and lookup_magnetic(lines, "FE  ") == fe,
                 f"{name}: 'Fe' does not find the record FE followed by two blanks")
    checks.check(lookup_magnetic(lines, "fe2+x") == lookup_magnetic(lines, "FE2+"),
                 f"{name}: a 5-character symbol is not cut to 4")
    for typical in ("Mn3+", "Co2+", "Ni2+", "Cr3+", "Gd3+", "Ho3+", "U4+", "Mo1+"):
        checks.check(lookup_magnetic(lines, typical) is not None, f"{name}: {typical} not found")
    checks.check(lookup_magnetic(lines, "Xx2+") is None, f"{name}: Xx2+ found")
    return len(lines) // 2


def check_xray(checks, path):
    lines = data_lines(path)
    name = "xxsection.dat"
    check_no_late_comments(checks, name, lines)
    checks.check(len(lines) > 0 and len(lines) % 3 == 0, f"{name}: {len(lines)} data lines, not triples")
    layout_faults = []
    symbols = {}
    number_pattern = re.compile(r"-?\d+\.\d*")
    for index in range(0, len(lines) - 2, 3):
        number, name_line = lines[index]
        symbol = column(name_line, 1, 4)
        match = re.fullmatch(r"([A-Z]{1,2})(?:(\d)([+-]))? *", symbol)
        if not match or match.group(1) not in ATOMIC_NUMBER:
            layout_faults.append(f"line {number}: {symbol!r} not an upper-case element or ion in columns 1-4")
            continue
        if symbol in symbols:
            layout_faults.append(f"line {number}: {symbol.strip()} repeats line {symbols[symbol]}")
        symbols[symbol] = number
        words = [lines[index + 1][1].split(), lines[index + 2][1].split()]
        if len(words[0]) + len(words[1]) != 9 or not all(number_pattern.fullmatch(w) for w in words[0] + words[1]):
            layout_faults.append(f"line {number}: {symbol.strip()} is not followed by nine numbers on two lines")
            continue
        coefficients = [float(w) for w in words[0] + words[1]]
        charge = int(match.group(2)) * (1 if match.group(3) == "+" else -1) if match.group(2) else 0
        electrons = ATOMIC_NUMBER[match.group(1)] - charge
        f0 = sum(coefficients[0:8:2]) + coefficients[8]
        checks.close(f"{name}: f(0) = a1+a2+a3+a4+c of {symbol.strip()}", f0, electrons, 0.1)
    checks.check(not layout_faults, f"{name}: layout:\n  " + "\n  ".join(layout_faults))

    for symbol, electrons in (("C", 6.0), ("Fe", 26.0), ("O2-", 10.0), ("Fe3+", 23.0), ("Cl1-", 18.0)):
        found = lookup_xray(lines, symbol)
        checks.close(f"{name}: f(0) of {symbol}", found and sum(found[0:8:2]) + found[8], electrons, 0.02)
    # Published International Tables Vol. C coefficients, in the order a1 b1 ... a4 b4 c.
    for symbol, published in (
            ("Fe", [11.7695, 4.7611, 7.3573, 0.3072, 3.5222, 15.3535, 2.3045, 76.8805, 1.0369]),
            ("C", [2.31, 20.8439, 1.02, 10.2075, 1.5886, 0.5687, 0.865, 51.6512, 0.2156])):
        found = lookup_xray(lines, symbol)
        checks.check(found is not None and all(abs(x - y) < 1e-6 for x, y in zip(found, published)),
                     f"{name}: coefficients of {symbol}: {found}")
    checks.check(lookup_xray(lines, "cu2+") is not None, f"{name}: cu2+ not found")
    checks.check(lookup_xray(lines, "Xx") is None, f"{name}: Xx found")
    return len(lines) // 3


def main(argv):
    directory = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    checks = Checks()
    counts = {}
    for file_name, check in (("nxsection.dat", check_neutron), ("mxsection.dat", check_magnetic),
                             ("xxsection.dat", check_xray)):
        counts[file_name] = check(checks, os.path.join(directory, file_name))
    for file_name, count in counts.items():
        print(f"{file_name}: {count} records")
    print(f"{checks.passed} passed, {checks.failed} failed")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
