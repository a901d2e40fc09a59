#!/usr/bin/env python3
"""Checks the space-group table spacegroups.dat on its own, with the standard library only.

    python3 Tables/check_spacegroups.py [table]       (default: spacegroups.dat beside this file)

The file is read the way the suite's readers read it: one header line skipped before each section,
free-format reads that start on a new line, may run over several lines and drop the rest of their last
line, record lines found by "spg" in columns 1-3 with the number and setting read as (I4,I2) from
columns 4-9. Then, for every record: the operation count is the order of the point group of the
group's number; the operations form a group modulo the lattice and the centring; the general position
has operations x centring vectors positions; every Wyckoff position has as many distinct positions as
its multiplicity, counted from its first position at a generic point; its operation codes give those
positions once each; no two positions of a record are the same Wyckoff position; its constraint row
holds exactly the displacement tensors that its site symmetry allows. The table sections are checked
for consistency, the file for being unchanged by the table writer's rewriting, and six records by
hand against International Tables for Crystallography, Vol. A.

Prints one line per failure and a closing count; exits 1 when anything failed.
"""

import math
import re
import sys
from fractions import Fraction
from itertools import product
from pathlib import Path

# --- Reading as the suite reads ------------------------------------------------------------------


class ReadError(Exception):
    pass


_INTEGER = re.compile(r"[+-]?\d+$")
_REAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)([eEdD][+-]?\d+)?$")


def _tokens(text):
    """Values of a line of list-directed input: blanks, tabs and commas separate; "/" ends the read."""
    values, current, after_value = [], "", False
    for character in text + " ":
        if character in " \t,":
            if current:
                values.append(current)
                current, after_value = "", True
            if character == ",":
                if not after_value:
                    values.append(None)    # a null value: never acceptable here
                after_value = False
        elif character == "/" and not current:
            values.append("/")
            return values
        else:
            current += character
    return values


class FreeReader:
    """Line-oriented reader with the semantics of Fortran list-directed input."""

    def __init__(self, lines):
        self.lines = lines
        self.next = 0

    def text(self):
        if self.next >= len(self.lines):
            raise EOFError
        self.next += 1
        return self.lines[self.next - 1]

    def read(self, kinds):
        """One read of values, kinds a string of "i" (integer) and "r" (real)."""
        values = []
        if not kinds:
            self.text()                    # an empty list still takes one line
            return values
        while len(values) < len(kinds):
            number = self.next + 1
            for token in _tokens(self.text()):
                if len(values) == len(kinds):
                    break
                kind = kinds[len(values)]
                if token is None or token == "/":
                    raise ReadError(f"line {number}: missing value")
                if kind == "i" and _INTEGER.match(token):
                    values.append(int(token))
                elif kind == "r" and _REAL.match(token):
                    values.append(float(token.replace("d", "e").replace("D", "e")))
                else:
                    raise ReadError(f"line {number}: {token!r} is not {'an integer' if kind == 'i' else 'a real'}")
        return values


def read_integer_field(text):
    """Fortran Iw input with blanks ignored; a blank field is 0."""
    digits = text.replace(" ", "")
    if not digits:
        return 0
    if not _INTEGER.match(digits):
        raise ReadError(f"{text!r} is not an integer field")
    return int(digits)


def exact(value, what):
    """The fraction with a denominator dividing 24 that a written real stands for."""
    fraction = Fraction(value).limit_denominator(24)
    if 24 % fraction.denominator or abs(float(fraction) - value) > 2e-6:
        raise ReadError(f"{what}: {value} is no multiple of 1/24")
    return fraction


def read_sections(lines):
    reader = FreeReader(lines)
    table = {}
    reader.text()
    table["centrings"] = []
    for _ in range(7):
        (count,) = reader.read("i")
        table["centrings"].append([tuple(exact(v, "centring vector") for v in reader.read("rrr"))
                                   for _ in range(count)])
    sections = [("forms", 26), ("rotations", 48), ("hexagonal", 24)]
    for name, count in sections:
        reader.text()
        rows = []
        for _ in range(count):
            values = reader.read("r" * 9)
            if any(v != round(v) for v in values):
                raise ReadError(f"{name}: non-integer matrix element")
            rows.append(tuple(tuple(int(values[3 * i + k]) for k in range(3)) for i in range(3)))
        table[name] = rows
    table["rotations"] += table.pop("hexagonal")
    for name, kinds in [("reciprocal codes", "i"), ("direct codes", "i"),
                        ("reciprocal relations", "r"), ("direct relations", "r")]:
        reader.text()
        table[name] = [tuple(reader.read(kinds * 6)) for _ in range(19)]
    table["end"] = reader.next
    return table


def find_record(lines, start, number, setting):
    """Index of the line after the record's header, as the search reads; None when not found."""
    for index in range(start, len(lines)):
        head = lines[index][:9]
        if head[:3] != "spg":
            continue
        if (read_integer_field(head[3:7].ljust(4)), read_integer_field(head[7:9].ljust(2))) == (number, setting):
            return index + 1
    return None


def read_record(lines, first, table):
    reader = FreeReader(lines)
    reader.next = first
    centring, operation_count, site_count = reader.read("iii")
    if not 1 <= centring <= 7:
        raise ReadError(f"centring type {centring}")
    centrings = table["centrings"][centring - 1]
    operations = []
    for _ in range(operation_count):
        rotation, *translation = reader.read("irrr")
        if not 1 <= rotation <= 72:
            raise ReadError(f"rotation number {rotation}")
        operations.append((rotation, tuple(exact(v, "translation") for v in translation)))
    sites = []
    for _ in range(site_count):
        line_number = reader.next
        multiplicity, row, form, *constant = reader.read("iiirrr")
        codes = reader.read("i" * max(multiplicity // len(centrings), 0))
        sites.append(dict(multiplicity=multiplicity, row=row, form=form, line=line_number,
                          constant=tuple(exact(v, "constant part") for v in constant), codes=codes))
    return dict(centring=centring, centrings=centrings, operations=operations, sites=sites,
                end=reader.next)


# --- Exact geometry ------------------------------------------------------------------------------

IDENTITY = ((1, 0, 0), (0, 1, 0), (0, 0, 1))
# A point off every symmetry element: its prime denominators cannot cancel against any integer
# combination of small coefficients, nor meet the denominators of the table's translations.
GENERIC = (Fraction(1237, 7919), Fraction(2741, 10007), Fraction(3881, 12007))


def multiply(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def apply(matrix, vector):
    return tuple(sum(matrix[i][k] * vector[k] for k in range(3)) for i in range(3))


def transpose(matrix):
    return tuple(tuple(matrix[j][i] for j in range(3)) for i in range(3))


def add(*vectors):
    return tuple(sum(components) for components in zip(*vectors))


def reduced(vector):
    return tuple(component % 1 for component in vector)


def determinant(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def rank(rows):
    if not rows:
        return 0
    rows = [list(map(Fraction, row)) for row in rows]
    found = 0
    for column in range(len(rows[0])):
        pivot = next((r for r in range(found, len(rows)) if rows[r][column] != 0), None)
        if pivot is None:
            continue
        rows[found], rows[pivot] = rows[pivot], rows[found]
        for r in range(len(rows)):
            if r != found and rows[r][column] != 0:
                factor = rows[r][column] / rows[found][column]
                rows[r] = [a - factor * b for a, b in zip(rows[r], rows[found])]
        found += 1
    return found


def same_modulo(a, b, centrings):
    return any(reduced(add(a, centring, tuple(-v for v in b))) == (0, 0, 0) for centring in centrings)


def is_group(matrices):
    members = set(matrices)
    return IDENTITY in members and all(multiply(a, b) in members for a in members for b in members)


def position(form, constant, point=GENERIC):
    return add(apply(form, point), constant)


# Order of the point group of each space-group number (the crystal classes in their number ranges).
_CLASS_ORDERS = [(1, 1), (2, 2), (5, 2), (9, 2), (15, 4), (24, 4), (46, 4), (74, 8), (80, 4),
                 (82, 4), (88, 8), (98, 8), (110, 8), (122, 8), (142, 16), (146, 3), (148, 6),
                 (155, 6), (161, 6), (167, 12), (173, 6), (174, 6), (176, 12), (182, 12), (186, 12),
                 (190, 12), (194, 24), (199, 12), (206, 24), (214, 24), (220, 24), (230, 48)]


def point_group_order(number):
    return next(order for last, order in _CLASS_ORDERS if number <= last)


# --- Displacement constraints --------------------------------------------------------------------

_PAIRS = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]


def symmetric(values):
    t = [[Fraction(0)] * 3 for _ in range(3)]
    for (i, j), value in zip(_PAIRS, values):
        t[i][j] = t[j][i] = value
    return tuple(map(tuple, t))


def elements(tensor):
    return tuple(tensor[i][j] for i, j in _PAIRS)


def row_basis(codes, relations):
    """Tensors spanned by a constraint row, one per free element; None when the row is malformed."""
    free = [i for i in range(6) if codes[i] == i + 1]
    for i in range(6):
        code, relation = codes[i], Fraction(relations[i]).limit_denominator(8)
        if code == 0:
            if relation != 0:
                return None
        elif code == i + 1:
            if relation != 1:
                return None
        elif not (1 <= code <= 6 and codes[code - 1] == code and relation != 0):
            return None
    basis = []
    for f in free:
        basis.append(symmetric([Fraction(relations[i]).limit_denominator(8) if codes[i] == f + 1 else 0
                                for i in range(6)]))
    return basis


def transform(tensor, rotation, inverse):
    """W X W' for the displacement tensor, W' X W for its inverse."""
    w = transpose(rotation) if inverse else rotation
    return multiply(multiply(w, tensor), transpose(w))


def invariant_dimension(rotations, inverse):
    rows = []
    for rotation in rotations:
        for column in range(6):
            unit = [0] * 6
            unit[column] = 1
            image = elements(transform(symmetric(unit), rotation, inverse))
            rows.append([image[r] - unit[r] for r in range(6)])
    return 6 - rank(rows)


def pattern_matches(basis, pattern):
    """Does a row allow the same tensors as a hand-written pattern such as ("A", "A", "C", "A/2", 0, 0)?

    Each entry is 0 or a multiple of a letter; equal letters are one free parameter.
    """
    spans = {}
    for i, text in enumerate(map(str, pattern)):
        if text == "0":
            continue
        match = re.fullmatch(r"(-?\d*)([A-Z])(?:/(\d+))?", text)
        factor = Fraction(-1 if match.group(1) == "-" else int(match.group(1) or 1), int(match.group(3) or 1))
        spans.setdefault(match.group(2), [Fraction(0)] * 6)[i] = factor
    expected = list(spans.values())
    allowed = [list(elements(b)) for b in basis]
    size = rank(allowed) if allowed else 0
    return size == len(allowed) == (rank(expected) if expected else 0) == (rank(allowed + expected) if allowed + expected else 0)


# --- The table writer's rewriting ----------------------------------------------------------------

def comment_of(line):
    at = line.find("!")
    return "" if at < 0 else line[max(at - 1, 0):].rstrip()


def fixed(value, width, decimals):
    text = f"{value:{width}.{decimals}f}"
    if float(text) == 0:
        text = f"{0.0:{width}.{decimals}f}"
    return text if len(text) <= width else "*" * width


def integer(value, width):
    text = f"{value:{width}d}"
    return text if len(text) <= width else "*" * width


def matrix_line(values, comment):
    widths = [3, 3, 3, 4, 3, 3, 4, 3, 3]
    return "".join(integer(int(round(v)), w) for v, w in zip(values, widths)) + comment


def rewritten(lines, reciprocal_header):
    """The table as the table writer writes it back from itself."""
    reader = FreeReader(lines)
    out = ["! Centering vectors"]
    reader.text()
    for _ in range(7):
        line = reader.text()
        count = read_integer_field(line[:2].ljust(2))
        out.append(integer(count, 2) + line[2:].rstrip())
        for _ in range(count):
            out.append("".join(fixed(v, 13, 10) for v in reader.read("rrr")))
    for header, count in [("! xyz matrices for first equivalent position", 26),
                          ("! Rotation matrices for non-hexagonal cells", 48),
                          ("! Rotation matrices for hexagonal cells", 24)]:
        reader.text()
        out.append(header)
        for _ in range(count):
            values = reader.read("r" * 9)
            out.append(matrix_line(values, comment_of(lines[reader.next - 1])))
    for header, kind in [(reciprocal_header, "i"), ("! Direct displacement constraint codes", "i"),
                         ("! Reciprocal displacement constraint relations", "r"),
                         ("! Direct displacement constraint relations", "r")]:
        reader.text()
        out.append(header)
        for number in range(1, 20):
            values = reader.read(kind * 6)
            text = "".join(integer(v, 2) for v in values) if kind == "i" else "".join(fixed(v, 5, 1) for v in values)
            out.append(text + "\t! " + integer(number, 2))
    centring_counts = []
    # The centring counts again, for the code counts of the records.
    counter = FreeReader(lines)
    counter.text()
    for _ in range(7):
        (count,) = counter.read("i")
        centring_counts.append(count)
        for _ in range(count):
            counter.text()
    while reader.next < len(lines):
        line = reader.text()
        if line[:3] != "spg":
            break
        number, setting = read_integer_field(line[3:7].ljust(4)), read_integer_field(line[7:9].ljust(2))
        at = line.find("!")
        words = (line[at + 1:] if at >= 0 else line).split()
        name = "".join(c.upper() if "a" <= c <= "z" else c for c in (words[0] if words else ""))
        out.append("spg" + integer(number, 4) + integer(setting, 2) + " " + name[:10].ljust(10)
                   + comment_of(line))
        centring, operation_count, site_count = reader.read("iii")
        out.append("".join(integer(v, 3) for v in (centring, operation_count, site_count))
                   + "\t! centering,nsymm,nWyckoff")
        for index in range(1, operation_count + 1):
            rotation, *translation = reader.read("irrr")
            out.append(integer(rotation, 3) + "".join(fixed(v, 9, 6) for v in translation)
                       + "\t! " + integer(index, 2))
        for _ in range(site_count):
            multiplicity, row, form, *constant = reader.read("iiirrr")
            out.append("".join(integer(v, 3) for v in (multiplicity, row, form))
                       + "".join(fixed(v, 9, 6) for v in constant) + comment_of(lines[reader.next - 1]))
            codes = reader.read("i" * max(multiplicity // centring_counts[centring - 1], 0))
            for start in range(0, len(codes), 24):
                out.append("".join(integer(c, 3) for c in codes[start:start + 24]))
            if not codes:
                out.append("")
    return out


# --- Checks --------------------------------------------------------------------------------------

def check_sections(table):
    faults = []
    for index, vectors in enumerate(table["centrings"], start=1):
        if not 1 <= len(vectors) <= 4 or vectors[0] != (0, 0, 0):
            faults.append(f"centring type {index}: {len(vectors)} vectors, first {vectors[0]}")
        elif any(reduced(add(a, b)) not in vectors for a in vectors for b in vectors):
            faults.append(f"centring type {index}: vectors not closed under addition")
    if len({frozenset(v) for v in table["centrings"]}) != 7:
        faults.append("centring types repeat")
    if len(set(table["forms"])) != 26:
        faults.append("first-position forms repeat")
    cubic, hexagonal = table["rotations"][:48], table["rotations"][48:]
    for name, matrices, size in [("non-hexagonal", cubic, 48), ("hexagonal", hexagonal, 24)]:
        if len(set(matrices)) != size or not is_group(matrices):
            faults.append(f"{name} rotations are not {size} distinct matrices forming a group")
        if any(abs(determinant(m)) != 1 for m in matrices):
            faults.append(f"{name} rotations: determinant not +1 or -1")
    for name in ("direct", "reciprocal"):
        for number, (codes, relations) in enumerate(zip(table[name + " codes"], table[name + " relations"]), 1):
            if row_basis(codes, relations) is None:
                faults.append(f"{name} constraint row {number} is malformed: {codes} {relations}")
    return faults


def site_rotations(rotations, operations, centrings, site):
    """Rotations of the operations that leave the site's generic first position where it is."""
    point = position(site["form_matrix"], site["constant"])
    found = []
    for rotation_number, translation in operations:
        rotation = rotations[rotation_number - 1]
        if same_modulo(add(apply(rotation, point), translation), point, centrings):
            found.append(rotation)
    return found


def normals(columns):
    """Integer vectors perpendicular (by the dot product) to all the given columns."""
    rows = [list(map(Fraction, c)) for c in columns]
    pivots, found = [], 0
    for column in range(3):
        pivot = next((r for r in range(found, len(rows)) if rows[r][column] != 0), None)
        if pivot is None:
            continue
        rows[found], rows[pivot] = rows[pivot], rows[found]
        rows[found] = [v / rows[found][column] for v in rows[found]]
        for r in range(len(rows)):
            if r != found and rows[r][column] != 0:
                rows[r] = [a - rows[r][column] * b for a, b in zip(rows[r], rows[found])]
        pivots.append(column)
        found += 1
    result = []
    for free in (c for c in range(3) if c not in pivots):
        vector = [Fraction(0)] * 3
        vector[free] = Fraction(1)
        for row, column in enumerate(pivots):
            vector[column] = -rows[row][free]
        scale = 1
        for v in vector:
            scale = scale * v.denominator // math.gcd(scale, v.denominator)
        result.append(tuple(v * scale for v in vector))
    return result


def contains(form_a, constant_a, form_b, constant_b):
    """Is the line or plane M_a p + d_a a part of M_b q + d_b + lattice?"""
    columns_b = [list(column) for column in transpose(form_b) if any(column)]
    columns_a = [list(column) for column in transpose(form_a) if any(column)]
    size = rank(columns_b)
    if columns_a and rank(columns_b + columns_a) != size:
        return False
    difference = add(constant_a, tuple(-v for v in constant_b))
    # A lattice vector changes the distance from the line or plane by an integer along every normal.
    if any(sum(n * d for n, d in zip(normal, difference)).denominator != 1 for normal in normals(columns_b or [[0, 0, 0]])):
        return False
    for shift in product(range(-2, 3), repeat=3):
        target = add(difference, shift)
        if not any(target) or (columns_b and rank(columns_b + [list(target)]) == size):
            return True
    return False


def check_record(table, number, setting, record):
    faults = []
    rotations = table["rotations"]
    centrings = record["centrings"]
    operations = record["operations"]
    numbers = [r for r, _ in operations]
    matrices = [rotations[r - 1] for r in numbers]

    if not (all(r <= 48 for r in numbers) or all(r > 48 for r in numbers)):
        faults.append("rotations taken from both the hexagonal and the non-hexagonal table")
    if len(operations) != point_group_order(number):
        faults.append(f"{len(operations)} operations, point group order {point_group_order(number)}")
    if len(set(matrices)) != len(matrices) or not is_group(matrices):
        faults.append("the rotations are not a point group (repeated or not closed)")
    if operations and (operations[0][0] not in (1, 49) or operations[0][1] != (0, 0, 0)):
        faults.append("operation 1 is not the identity")
    for matrix in matrices:
        if any(not any(reduced(add(apply(matrix, c), tuple(-v for v in d))) == (0, 0, 0) for d in centrings)
               for c in centrings):
            faults.append("a rotation does not map the centring vectors onto each other")
            break
    lookup = {}
    for matrix, (_, translation) in zip(matrices, operations):
        lookup[matrix] = translation
    closed = True
    for (ma, (_, ta)), (mb, (_, tb)) in product(zip(matrices, operations), repeat=2):
        product_matrix = multiply(ma, mb)
        product_translation = add(apply(ma, tb), ta)
        if product_matrix not in lookup or not same_modulo(product_translation, lookup[product_matrix], centrings):
            closed = False
            break
    if not closed:
        faults.append("the operations are not a group modulo lattice and centring translations")

    sites = record["sites"]
    if not sites:
        return faults + ["no Wyckoff positions"]
    for site in sites:
        site["form_matrix"] = table["forms"][site["form"] - 1] if 1 <= site["form"] <= 26 else None
    general = sites[0]
    if general["form_matrix"] != IDENTITY:
        faults.append("the first Wyckoff position is not the general position (x,y,z)")
    elif general["multiplicity"] != len(operations) * len(centrings):
        faults.append(f"general position multiplicity {general['multiplicity']}, "
                      f"{len(operations)} operations x {len(centrings)} centrings")

    for index, site in enumerate(sites):
        label = f"position {index + 1} ({site['multiplicity']})"
        if site["form_matrix"] is None:
            faults.append(f"{label}: form number {site['form']}")
            continue
        if not 1 <= site["row"] <= 19:
            faults.append(f"{label}: constraint row {site['row']}")
            continue
        first = position(site["form_matrix"], site["constant"])
        orbit = {reduced(add(apply(rotations[r - 1], first), t, c))
                 for r, t in operations for c in centrings}
        if len(orbit) != site["multiplicity"]:
            faults.append(f"{label}: {len(orbit)} distinct positions")
        codes = site["codes"]
        if len(codes) * len(centrings) != site["multiplicity"]:
            faults.append(f"{label}: {len(codes)} codes for {len(centrings)} centring vectors")
        if any(not 1 <= c <= len(operations) for c in codes):
            faults.append(f"{label}: code outside 1 to {len(operations)}")
            continue
        images = [add(apply(rotations[operations[c - 1][0] - 1], first), operations[c - 1][1]) for c in codes]
        if any(same_modulo(a, b, centrings) for i, a in enumerate(images) for b in images[:i]):
            faults.append(f"{label}: two codes give the same position")
        if not any(same_modulo(image, first, centrings) for image in images):
            faults.append(f"{label}: no code gives the first position")

        symmetry = site_rotations(rotations, operations, centrings, site)
        if len(symmetry) * site["multiplicity"] != len(operations) * len(centrings):
            faults.append(f"{label}: site symmetry order {len(symmetry)} does not fit the multiplicity")
        for name, inverse in (("direct", False), ("reciprocal", True)):
            basis = row_basis(table[name + " codes"][site["row"] - 1],
                              table[name + " relations"][site["row"] - 1])
            if basis is None:
                continue
            if any(transform(b, w, inverse) != b for b in basis for w in symmetry):
                faults.append(f"{label}: {name} row {site['row']} allows a tensor that the site symmetry changes")
            elif len(basis) != invariant_dimension(symmetry, inverse):
                faults.append(f"{label}: {name} row {site['row']} has {len(basis)} free elements, "
                              f"the site allows {invariant_dimension(symmetry, inverse)}")

    # Two positions whose lines or planes an operation maps onto each other are one Wyckoff position.
    for i, a in enumerate(sites):
        if a["form_matrix"] is None:
            continue
        images = {(multiply(rotations[r - 1], a["form_matrix"]),
                   reduced(add(apply(rotations[r - 1], a["constant"]), t, c)))
                  for (r, t), c in product(operations, centrings)}
        for b in sites[:i]:
            if b["form_matrix"] is None or a["multiplicity"] != b["multiplicity"]:
                continue
            if rank(a["form_matrix"]) != rank(b["form_matrix"]):
                continue
            if any(contains(matrix, constant, b["form_matrix"], b["constant"]) for matrix, constant in images):
                faults.append(f"positions at lines {a['line'] + 1} and {b['line'] + 1} are the same Wyckoff position")
    return faults


# --- Records checked by hand ---------------------------------------------------------------------

def ops(*texts):
    """Operations written as in International Tables, e.g. "-x+1/4,-y+1/4,-z+1/4"."""
    result = []
    for text in texts:
        rows, translation = [], []
        for term in text.split(","):
            coefficients, constant = [0, 0, 0], Fraction(0)
            for sign, body in re.findall(r"([+-]?)([^+-]+)", term):
                value = -1 if sign == "-" else 1
                if body in "xyz":
                    coefficients["xyz".index(body)] += value
                else:
                    constant += value * Fraction(body)
            rows.append(tuple(coefficients))
            translation.append(constant)
        result.append((tuple(rows), tuple(translation)))
    return result


CUBIC = ("A", "A", "A", 0, 0, 0)
THREE_111 = ("A", "A", "A", "D", "D", "D")
FREE = ("A", "B", "C", "D", "E", "F")

# (number, setting, name field, centring vectors, operation count, operations that must be present,
#  positions from "a" upwards: multiplicity, first position, direct and reciprocal restrictions).
HAND_RECORDS = [
    (225, 1, "FM-3M", ["0,0,0", "0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"], 48,
     ops("x,y,z", "-x,-y,z", "z,x,y", "y,x,-z", "-x,-y,-z", "-z,-y,-x"),
     [(4, "0,0,0", CUBIC, CUBIC), (4, "1/2,1/2,1/2", CUBIC, CUBIC), (8, "1/4,1/4,1/4", CUBIC, CUBIC),
      (24, "0,1/4,1/4", ("A", "B", "B", 0, 0, "F"), None), (24, "x,0,0", ("A", "B", "B", 0, 0, 0), None),
      (32, "x,x,x", THREE_111, THREE_111), (48, "x,1/4,1/4", ("A", "B", "B", 0, 0, "F"), None),
      (48, "0,y,y", ("A", "B", "B", 0, 0, "F"), None), (48, "1/2,y,y", ("A", "B", "B", 0, 0, "F"), None),
      (96, "0,y,z", ("A", "B", "C", 0, 0, "F"), None), (96, "x,x,z", ("A", "A", "C", "D", "E", "E"), None),
      (192, "x,y,z", FREE, FREE)]),
    (14, 1, "P21/C", ["0,0,0"], 4,
     ops("x,y,z", "-x,y+1/2,-z+1/2", "-x,-y,-z", "x,-y+1/2,z+1/2"),
     [(2, "0,0,0", FREE, FREE), (2, "1/2,0,0", FREE, FREE), (2, "0,0,1/2", FREE, FREE),
      (2, "1/2,0,1/2", FREE, FREE), (4, "x,y,z", FREE, FREE)]),
    (166, 1, "R-3M", ["0,0,0", "2/3,1/3,1/3", "1/3,2/3,2/3"], 12,
     ops("x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z",
         "-x,-y,-z", "y,-x+y,-z", "x-y,x,-z", "-y,-x,z", "-x+y,y,z", "x,x-y,z"),
     [(3, "0,0,0", ("A", "A", "C", "A/2", 0, 0), ("A", "A", "C", "-A/2", 0, 0)),
      (3, "0,0,1/2", ("A", "A", "C", "A/2", 0, 0), ("A", "A", "C", "-A/2", 0, 0)),
      (6, "0,0,z", ("A", "A", "C", "A/2", 0, 0), ("A", "A", "C", "-A/2", 0, 0)),
      (9, "1/2,0,1/2", ("A", "B", "C", "B/2", "E", "2E"), ("A", "B", "C", "-A/2", 0, "F")),
      (9, "1/2,0,0", ("A", "B", "C", "B/2", "E", "2E"), ("A", "B", "C", "-A/2", 0, "F")),
      (18, "x,0,0", ("A", "B", "C", "B/2", "E", "2E"), ("A", "B", "C", "-A/2", 0, "F")),
      (18, "x,0,1/2", ("A", "B", "C", "B/2", "E", "2E"), ("A", "B", "C", "-A/2", 0, "F")),
      (18, "x,-x,z", ("A", "A", "C", "D", "E", "-E"), ("A", "A", "C", "D", "E", "-E")),
      (36, "x,y,z", FREE, FREE)]),
    (166, 2, "R-3M", ["0,0,0"], 12,
     ops("x,y,z", "z,x,y", "y,z,x", "-y,-x,-z", "-x,-z,-y", "-z,-y,-x",
         "-x,-y,-z", "-z,-x,-y", "-y,-z,-x", "y,x,z", "x,z,y", "z,y,x"),
     [(1, "0,0,0", THREE_111, THREE_111), (1, "1/2,1/2,1/2", THREE_111, THREE_111),
      (2, "x,x,x", THREE_111, THREE_111),
      (3, "1/2,0,0", ("A", "B", "B", "D", "D", "F"), ("A", "B", "B", "D", "D", "F")),
      (3, "0,1/2,1/2", ("A", "B", "B", "D", "D", "F"), ("A", "B", "B", "D", "D", "F")),
      (6, "x,-x,0", ("A", "A", "C", "D", "E", "E"), ("A", "A", "C", "D", "E", "E")),
      (6, "x,-x,1/2", ("A", "A", "C", "D", "E", "E"), ("A", "A", "C", "D", "E", "E")),
      (6, "x,x,z", ("A", "A", "C", "D", "E", "E"), ("A", "A", "C", "D", "E", "E")),
      (12, "x,y,z", FREE, FREE)]),
    (227, 1, "FD-3M", ["0,0,0", "0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"], 48,
     ops("x,y,z", "-x,-y+1/2,z+1/2", "z,x,y", "y+3/4,x+1/4,-z+3/4", "-x+1/4,-y+1/4,-z+1/4"),
     [(8, "0,0,0", CUBIC, CUBIC), (8, "1/2,1/2,1/2", CUBIC, CUBIC),
      (16, "1/8,1/8,1/8", THREE_111, THREE_111), (16, "5/8,5/8,5/8", THREE_111, THREE_111),
      (32, "x,x,x", THREE_111, THREE_111), (48, "x,0,0", ("A", "B", "B", 0, 0, "F"), None),
      (96, "x,x,z", ("A", "A", "C", "D", "E", "E"), None),
      (96, "1/8,y,-y+1/4", ("A", "B", "B", "D", "D", "F"), None), (192, "x,y,z", FREE, FREE)]),
    (227, 2, "FD-3M", ["0,0,0", "0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"], 48,
     ops("x,y,z", "-x+3/4,-y+1/4,z+1/2", "z,x,y", "-x,-y,-z", "x+1/4,y+3/4,-z+1/2"),
     [(8, "1/8,1/8,1/8", CUBIC, CUBIC), (8, "3/8,3/8,3/8", CUBIC, CUBIC),
      (16, "0,0,0", THREE_111, THREE_111), (16, "1/2,1/2,1/2", THREE_111, THREE_111),
      (32, "x,x,x", THREE_111, THREE_111), (48, "x,1/8,1/8", ("A", "B", "B", 0, 0, "F"), None),
      (96, "x,x,z", ("A", "A", "C", "D", "E", "E"), None),
      (96, "0,y,-y", ("A", "B", "B", "D", "D", "F"), None), (192, "x,y,z", FREE, FREE)]),
]


def check_hand_record(lines, table, entry):
    number, setting, name, centrings, count, required, positions = entry
    faults = []
    first = find_record(lines, table["end"], number, setting)
    if first is None:
        return [f"{number}:{setting} not found"]
    if lines[first - 1][9:20] != " " + name.ljust(10):
        faults.append(f"name field {lines[first - 1][9:20]!r}")
    record = read_record(lines, first, table)
    vectors = {tuple(Fraction(v) for v in c.split(",")) for c in centrings}
    if set(record["centrings"]) != vectors:
        faults.append(f"centring vectors {record['centrings']}")
    if len(record["operations"]) != count:
        faults.append(f"{len(record['operations'])} operations")
    present = [(table["rotations"][r - 1], t) for r, t in record["operations"]]
    for matrix, translation in required:
        if not any(m == matrix and same_modulo(t, translation, record["centrings"]) for m, t in present):
            faults.append(f"operation {matrix} + {translation} missing")
    sites = list(reversed(record["sites"]))
    if len(sites) != len(positions):
        return faults + [f"{len(sites)} Wyckoff positions, expected {len(positions)}"]
    for letter, (site, (multiplicity, text, direct, reciprocal)) in enumerate(zip(sites, positions)):
        label = f"{multiplicity}{chr(ord('a') + letter)}"
        (form, constant), = ops(text)
        if site["multiplicity"] != multiplicity:
            faults.append(f"{label}: multiplicity {site['multiplicity']}")
        if not 1 <= site["form"] <= 26 or table["forms"][site["form"] - 1] != form or site["constant"] != reduced(constant):
            faults.append(f"{label}: first position is not ({text})")
        # Without hexagonal axes the inverse tensor obeys the same restrictions as the tensor.
        for kind, pattern in (("direct", direct), ("reciprocal", reciprocal or direct)):
            basis = row_basis(table[kind + " codes"][site["row"] - 1], table[kind + " relations"][site["row"] - 1])
            if basis is None or not pattern_matches(basis, pattern):
                faults.append(f"{label}: {kind} row {site['row']} is not {pattern}")
    return faults


# --- Main ----------------------------------------------------------------------------------------

def main():
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("spacegroups.dat")
    raw = path.read_bytes()
    lines = raw.decode("ascii").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    passed, failed = 0, 0

    def report(what, faults):
        nonlocal passed, failed
        if faults:
            failed += 1
            for fault in faults:
                print(f"FAIL {what}: {fault}")
        else:
            passed += 1

    file_faults = []
    if b"\r" in raw:
        file_faults.append("carriage returns in the file")
    long_lines = [i + 1 for i, line in enumerate(lines) if len(line) > 80]
    if long_lines:
        file_faults.append(f"lines longer than 80 characters: {long_lines[:5]}")
    try:
        table = read_sections(lines)
    except (ReadError, EOFError) as error:
        report("sections", [f"cannot be read: {error}"])
        print(f"spacegroups: {passed} passed, {failed} failed")
        return 1
    report("sections", check_sections(table))

    headers = [i for i in range(table["end"], len(lines)) if lines[i][:3] == "spg"]
    if headers[:1] != [table["end"]]:
        file_faults.append("the records do not start right after the last constraint table")
    keys = []
    for i in headers:
        try:
            keys.append((read_integer_field(lines[i][3:7].ljust(4)), read_integer_field(lines[i][7:9].ljust(2))))
        except ReadError as error:
            file_faults.append(f"line {i + 1}: {error}")
    if len(set(keys)) != len(keys):
        file_faults.append("a number and setting appear twice")
    expected = {(n, 1) for n in range(1, 231)}
    if not expected <= set(keys):
        file_faults.append(f"standard settings missing: {sorted(expected - set(keys))[:10]}")
    try:
        if rewritten(lines, lines[table["end"] - 4 * 20]) != lines:
            again = rewritten(lines, lines[table["end"] - 4 * 20])
            where = next((i for i, (a, b) in enumerate(zip(again, lines)) if a != b), min(len(again), len(lines)))
            file_faults.append(f"the table writer would rewrite line {where + 1}")
    except (ReadError, EOFError) as error:
        file_faults.append(f"the table writer cannot read the file: {error}")
    report("file layout", file_faults)

    for index, key in zip(headers, keys):
        what = f"{key[0]}:{key[1]}"
        try:
            first = find_record(lines, table["end"], *key)
            if first != index + 1:
                report(what, ["the search finds another line first"])
                continue
            record = read_record(lines, first, table)
        except (ReadError, EOFError) as error:
            report(what, [f"cannot be read: {error}"])
            continue
        following = next((h for h in headers if h > index), len(lines))
        faults = [] if record["end"] == following else [f"record ends at line {record['end']}, next record at line {following + 1}"]
        report(what, faults + check_record(table, key[0], key[1], record))

    for entry in HAND_RECORDS:
        try:
            report(f"{entry[0]}:{entry[1]} against International Tables", check_hand_record(lines, table, entry))
        except (ReadError, EOFError) as error:
            report(f"{entry[0]}:{entry[1]} against International Tables", [str(error)])

    print(f"{len(keys)} records")
    print(f"spacegroups: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
