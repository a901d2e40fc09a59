#!/usr/bin/python3
"""Writes spacegroups.dat, the installed table of space-group symmetry.

Source: the Debian package python3-spglib (spglib's databases of symmetry operations and of Wyckoff
positions for every Hall setting, compiled from International Tables for Crystallography, Vol. A),
cross-checked record by record against python3-cctbx (sgtbx, whose Wyckoff tables follow International
Tables for Crystallography, Vol. A, 1983).

Maintainer's tool, not part of the build: the table it writes is committed. Run it with the system
Python that the Debian packages install into:

    apt-get install -y python3-spglib python3-cctbx
    /usr/bin/python3 Tables/make_spacegroups.py [output]      (default: spacegroups.dat beside this file)

Contents:
- all 230 space groups in their standard settings as setting 1 (monoclinic groups with unique axis b
  and cell choice 1, origin choice 1 for the groups with two origins, hexagonal axes for the
  rhombohedral groups); setting 2 is origin choice 2 for the 24 groups with two origins and
  rhombohedral axes for the 7 rhombohedral groups: 261 records;
- every record lists one operation per coset of the centring translations, sorted by rotation number,
  each translation the smallest of its coset in [0,1); the Wyckoff positions run from the highest
  letter down to "a", each with the first position that International Tables list;
- the displacement-constraint rows are the site-symmetry restrictions on the anisotropic displacement
  tensor beta(ij) of exp(-sum h(i) h(j) beta(ij)) (Peterson & Levy, Acta Cryst. 10 (1957) 70), and on
  its inverse, the matrix of the Gaussian exp(-x'Mx/2) in cell fractions. The "direct" tables hold the
  rows for beta (the displacement tensor itself), the "reciprocal" tables the rows for its inverse,
  which is what the displacement fits refine. Columns are the elements 11, 22, 33, 12, 13, 23. A code
  equal to the column number marks a free element; 0 an element fixed at zero; any other code k ties
  the element to the free element k with the factor given by the relation line.

Every number written is checked here against both packages, and Tables/check_spacegroups.py checks the
written file again on its own.
"""

import ctypes
import math
import sys
from fractions import Fraction
from itertools import product
from pathlib import Path

import spglib
from cctbx import sgtbx

# --- Fixed tables --------------------------------------------------------------------------------

# Centring types in file order: letter, description, vectors.
CENTRING_TYPES = [
    ("P", "primitive", ["0,0,0"]),
    ("A", "A-face centred", ["0,0,0", "0,1/2,1/2"]),
    ("B", "B-face centred", ["0,0,0", "1/2,0,1/2"]),
    ("C", "C-face centred", ["0,0,0", "1/2,1/2,0"]),
    ("I", "body centred", ["0,0,0", "1/2,1/2,1/2"]),
    ("R", "rhombohedral, obverse, hexagonal axes", ["0,0,0", "2/3,1/3,1/3", "1/3,2/3,2/3"]),
    ("F", "all-face centred", ["0,0,0", "0,1/2,1/2", "1/2,0,1/2", "1/2,1/2,0"]),
]

# First-position forms. Forms 1 to 17 are the ones the standard and second settings use; the others
# are the same kinds of line and plane along other directions, for records added by hand.
FORMS = [
    "x,y,z", "x,y,0", "x,0,z", "0,y,z", "x,x,z", "x,-x,z", "x,2x,z", "x,0,0", "0,y,0", "0,0,z",
    "x,x,0", "x,-x,0", "x,2x,0", "0,y,y", "0,y,-y", "x,x,x", "0,0,0",
    "2x,x,z", "2x,x,0", "x,y,x", "x,y,-x", "x,y,y", "x,y,-y", "x,0,x", "x,0,-x", "x,-x,x",
]

# Rotations for non-hexagonal cells: the point group m-3m in the order of the general position of
# Pm-3m in International Tables; for hexagonal cells 6/mmm in the order of P6/mmm.
_CUBIC_PROPER = [
    "x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "z,-x,-y", "-z,-x,y", "-z,x,-y",
    "y,z,x", "-y,z,-x", "y,-z,-x", "-y,-z,x", "y,x,-z", "-y,-x,-z", "y,-x,z", "-y,x,z",
    "x,z,-y", "-x,z,y", "-x,-z,-y", "x,-z,y", "z,y,-x", "z,-y,x", "-z,y,x", "-z,-y,-x",
]
_HEXAGONAL_PROPER = [
    "x,y,z", "-y,x-y,z", "-x+y,-x,z", "-x,-y,z", "y,-x+y,z", "x-y,x,z",
    "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-y,-x,-z", "-x+y,y,-z", "x,x-y,-z",
]
HEXAGONAL_FIRST_ROTATION = 49

# Displacement-constraint rows: (direct codes, direct relations, reciprocal codes, reciprocal
# relations, site symmetries that select the row; directions in cell axes, the direction of a mirror
# being its normal). Row 19 is the unrestricted one, which the record builder gives every new site.
CONSTRAINT_ROWS = [
    ((1, 1, 1, 0, 0, 0), (1, 1, 1, 0, 0, 0), (1, 1, 1, 0, 0, 0), (1, 1, 1, 0, 0, 0),
     "cubic site symmetry: 23, m-3, 432, -43m, m-3m"),
    ((1, 1, 1, 4, 4, 4), (1, 1, 1, 1, 1, 1), (1, 1, 1, 4, 4, 4), (1, 1, 1, 1, 1, 1),
     "3 or -3 along [111], cubic or rhombohedral axes"),
    ((1, 1, 3, 0, 0, 0), (1, 1, 1, 0, 0, 0), (1, 1, 3, 0, 0, 0), (1, 1, 1, 0, 0, 0),
     "4 or -4 along [001]"),
    ((1, 1, 3, 4, 0, 0), (1, 1, 1, 1, 0, 0), (1, 1, 3, 4, 0, 0), (1, 1, 1, 1, 0, 0),
     "2 or m along [001] and along [110]"),
    ((1, 1, 3, 4, 5, 5), (1, 1, 1, 1, 1, 1), (1, 1, 3, 4, 5, 5), (1, 1, 1, 1, 1, 1),
     "2 or m along [1-10]"),
    ((1, 1, 3, 4, 5, 5), (1, 1, 1, 1, 1, -1), (1, 1, 3, 4, 5, 5), (1, 1, 1, 1, 1, -1),
     "2 or m along [110]"),
    ((1, 2, 2, 0, 0, 0), (1, 1, 1, 0, 0, 0), (1, 2, 2, 0, 0, 0), (1, 1, 1, 0, 0, 0),
     "4 or -4 along [100]"),
    ((1, 2, 2, 0, 0, 6), (1, 1, 1, 0, 0, 1), (1, 2, 2, 0, 0, 6), (1, 1, 1, 0, 0, 1),
     "2 or m along [100] and along [011]"),
    ((1, 2, 2, 4, 4, 6), (1, 1, 1, 1, 1, 1), (1, 2, 2, 4, 4, 6), (1, 1, 1, 1, 1, 1),
     "2 or m along [01-1]"),
    ((1, 2, 2, 4, 4, 6), (1, 1, 1, 1, -1, 1), (1, 2, 2, 4, 4, 6), (1, 1, 1, 1, -1, 1),
     "2 or m along [011]"),
    ((1, 1, 3, 1, 0, 0), (1, 1, 1, 0.5, 0, 0), (1, 1, 3, 1, 0, 0), (1, 1, 1, -0.5, 0, 0),
     "hexagonal axes: 3, -3, 6 or -6 along [001]"),
    ((1, 2, 3, 2, 0, 0), (1, 1, 1, 0.5, 0, 0), (1, 2, 3, 1, 0, 0), (1, 1, 1, -0.5, 0, 0),
     "hexagonal axes: 2 or m along [001] and along [100] or [120]"),
    ((1, 2, 3, 2, 5, 5), (1, 1, 1, 0.5, 1, 2), (1, 2, 3, 1, 0, 6), (1, 1, 1, -0.5, 0, 1),
     "hexagonal axes: 2 or m along [100]"),
    ((1, 2, 3, 2, 5, 0), (1, 1, 1, 0.5, 1, 0), (1, 2, 3, 1, 5, 5), (1, 1, 1, -0.5, 1, -0.5),
     "hexagonal axes: 2 or m along [120]"),
    ((1, 2, 3, 0, 0, 0), (1, 1, 1, 0, 0, 0), (1, 2, 3, 0, 0, 0), (1, 1, 1, 0, 0, 0),
     "222, mm2 or mmm along the cell axes"),
    ((1, 2, 3, 0, 0, 6), (1, 1, 1, 0, 0, 1), (1, 2, 3, 0, 0, 6), (1, 1, 1, 0, 0, 1),
     "2 or m along [100]"),
    ((1, 2, 3, 0, 5, 0), (1, 1, 1, 0, 1, 0), (1, 2, 3, 0, 5, 0), (1, 1, 1, 0, 1, 0),
     "2 or m along [010]"),
    ((1, 2, 3, 4, 0, 0), (1, 1, 1, 1, 0, 0), (1, 2, 3, 4, 0, 0), (1, 1, 1, 1, 0, 0),
     "2 or m along [001]"),
    ((1, 2, 3, 4, 5, 6), (1, 1, 1, 1, 1, 1), (1, 2, 3, 4, 5, 6), (1, 1, 1, 1, 1, 1),
     "1 or -1: no restriction"),
]

RECIPROCAL_HEADER = ("! Reciprocal displacement constraint codes:"
                     " Peterson & Levy, Acta Cryst 10, 70")

TOLERANCE = Fraction(1, 10**6)


# --- Small exact algebra -------------------------------------------------------------------------

def parse_linear(text):
    """Coefficients of x, y, z in a coordinate term such as "-x+y", "2x" or "0" (no constants)."""
    coefficients = [0, 0, 0]
    sign, number = 1, ""
    for character in text.replace(" ", ""):
        if character in "+-":
            sign, number = (1 if character == "+" else -1), ""
        elif character.isdigit():
            number += character
        elif character in "xyz":
            coefficients["xyz".index(character)] += sign * int(number or "1")
            sign, number = 1, ""
    return coefficients


def parse_matrix(triplet):
    return tuple(tuple(parse_linear(term)) for term in triplet.split(","))


def parse_vector(triplet):
    return tuple(Fraction(term) for term in triplet.split(","))


def multiply(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def apply(matrix, vector):
    return tuple(sum(matrix[i][k] * vector[k] for k in range(3)) for i in range(3))


def transpose(matrix):
    return tuple(tuple(matrix[j][i] for j in range(3)) for i in range(3))


def reduced(vector):
    return tuple(component % 1 for component in vector)


def determinant(m):
    return (m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
            - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
            + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]))


def nullspace(rows, width):
    """Basis of the rational solutions of rows . v = 0."""
    pivots, echelon = [], [list(map(Fraction, row)) for row in rows]
    rank = 0
    for column in range(width):
        pivot = next((r for r in range(rank, len(echelon)) if echelon[r][column] != 0), None)
        if pivot is None:
            continue
        echelon[rank], echelon[pivot] = echelon[pivot], echelon[rank]
        scale = echelon[rank][column]
        echelon[rank] = [value / scale for value in echelon[rank]]
        for r in range(len(echelon)):
            if r != rank and echelon[r][column] != 0:
                factor = echelon[r][column]
                echelon[r] = [a - factor * b for a, b in zip(echelon[r], echelon[rank])]
        pivots.append(column)
        rank += 1
    basis = []
    for free in (c for c in range(width) if c not in pivots):
        vector = [Fraction(0)] * width
        vector[free] = Fraction(1)
        for row, column in enumerate(pivots):
            vector[column] = -echelon[row][free]
        basis.append(vector)
    return basis


def coordinate_text(matrix, constant):
    """A first position as International Tables write it, e.g. (x,-x+1/2,1/4)."""
    terms = []
    for row, value in zip(matrix, constant):
        term = ""
        for coefficient, letter in zip(row, "xyz"):
            if coefficient == 1:
                term += ("+" if term else "") + letter
            elif coefficient == -1:
                term += "-" + letter
            elif coefficient:
                term += ("+" if term and coefficient > 0 else "") + f"{coefficient}{letter}"
        if value:
            term += ("+" if term else "") + str(value)
        terms.append(term or "0")
    return "(" + ",".join(terms) + ")"


def operation_text(matrix):
    return coordinate_text(matrix, (0, 0, 0))[1:-1]


def rotation_kind(matrix):
    """Kind of a rotation and the lattice direction of its axis, e.g. "-3 [111]"."""
    sign = determinant(matrix)
    proper = tuple(tuple(sign * value for value in row) for row in matrix)
    order = {3: 1, -1: 2, 0: 3, 1: 4, 2: 6}[sum(proper[i][i] for i in range(3))]
    kind = str(order) if sign > 0 else {1: "-1", 2: "m"}.get(order, f"-{order}")
    if order == 1:
        return kind
    axis = nullspace([[proper[i][j] - (i == j) for j in range(3)] for i in range(3)], 3)[0]
    scale = next(value for value in axis if value != 0)
    axis = [value / scale for value in axis]
    denominator = math.lcm(*(value.denominator for value in axis))
    return kind + " [" + "".join(str(int(value * denominator)) for value in axis) + "]"


ROTATIONS = ([parse_matrix(t) for t in _CUBIC_PROPER]
             + [tuple(tuple(-v for v in row) for row in parse_matrix(t)) for t in _CUBIC_PROPER]
             + [parse_matrix(t) for t in _HEXAGONAL_PROPER]
             + [tuple(tuple(-v for v in row) for row in parse_matrix(t)) for t in _HEXAGONAL_PROPER])
FORM_MATRICES = [parse_matrix(t) for t in FORMS]
CENTRING_VECTORS = [[parse_vector(v) for v in vectors] for _, _, vectors in CENTRING_TYPES]


# --- Displacement restrictions -------------------------------------------------------------------

_PAIRS = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]


def tensor_map(matrix):
    """6 x 6 matrix of X -> W X W' on the elements 11, 22, 33, 12, 13, 23 of a symmetric X."""
    columns = []
    for a, b in _PAIRS:
        x = [[0] * 3 for _ in range(3)]
        x[a][b] = x[b][a] = 1
        y = multiply(multiply(matrix, x), transpose(matrix))
        columns.append([y[i][j] for i, j in _PAIRS])
    return [[columns[c][r] for c in range(6)] for r in range(6)]


def invariant_ties(rotations, inverse):
    """Codes and relations of the tensors left unchanged by the site's rotations.

    For the displacement tensor beta: W beta W' = beta. For its inverse M: W' M W = M.
    """
    rows = []
    for rotation in rotations:
        matrix = transpose(rotation) if inverse else rotation
        mapping = tensor_map(matrix)
        rows += [[mapping[r][c] - (r == c) for c in range(6)] for r in range(6)]
    basis = nullspace(rows, 6)
    functionals = [[vector[i] for vector in basis] for i in range(6)]
    codes, relations, free = [], [], []
    for i, functional in enumerate(functionals):
        if not any(functional):
            codes.append(0)
            relations.append(Fraction(0))
            continue
        for j in free:
            reference = functionals[j]
            k = next(k for k, value in enumerate(reference) if value != 0)
            factor = functional[k] / reference[k]
            if all(a == factor * b for a, b in zip(functional, reference)):
                codes.append(j + 1)
                relations.append(factor)
                break
        else:
            free.append(i)
            codes.append(i + 1)
            relations.append(Fraction(1))
    if len(free) != len(basis):
        raise SystemExit("site restriction is not a set of simple ties: " + str(basis))
    return tuple(codes), tuple(relations)


def constraint_row(rotations):
    direct = invariant_ties(rotations, inverse=False)
    reciprocal = invariant_ties(rotations, inverse=True)
    for number, (dc, dr, rc, rr, _) in enumerate(CONSTRAINT_ROWS, start=1):
        if (dc, tuple(map(Fraction, dr)), rc, tuple(map(Fraction, rr))) == direct + reciprocal:
            return number
    raise SystemExit(f"no constraint row for the restrictions {direct} {reciprocal}")


# --- Source data ---------------------------------------------------------------------------------

_LIBRARY = ctypes.CDLL(spglib._spglib.__file__)


def wyckoff_positions(hall_number):
    """spglib's Wyckoff positions of a Hall setting: the general position first, "a" last."""
    indexes = (ctypes.c_int * 2)()
    _LIBRARY.ssmdb_get_wyckoff_indices(indexes, ctypes.c_int(hall_number))
    positions = []
    for index in range(indexes[0], indexes[0] + indexes[1]):
        matrix = (ctypes.c_int * 9)()
        constant = (ctypes.c_double * 3)()
        multiplicity = _LIBRARY.ssmdb_get_coordinate(matrix, constant, ctypes.c_int(index))
        symbol = ctypes.create_string_buffer(7)
        _LIBRARY.ssmdb_get_site_symmetry_symbol(symbol, ctypes.c_int(index))
        positions.append((multiplicity,
                          tuple(tuple(matrix[3 * i:3 * i + 3]) for i in range(3)),
                          tuple(Fraction(value).limit_denominator(48) % 1 for value in constant),
                          symbol.value.decode()))
    return positions


def settings():
    """(number, setting, Hall number, label) of every record, in file order."""
    by_number = {}
    for hall in range(1, 531):
        kind = spglib.get_spacegroup_type(hall)
        by_number.setdefault(kind["number"], []).append((hall, kind["choice"]))
    records = []
    for number in range(1, 231):
        choices = dict((choice, hall) for hall, choice in reversed(by_number[number]))
        first = next(choice for choice in ("", "b", "b1", "1", "H") if choice in choices)
        records.append((number, 1, choices[first], first))
        for second in ("2", "R"):
            if second in choices:
                records.append((number, 2, choices[second], second))
    return records


# Records where the two packages give two orbits each other's letters. cctbx follows the 1983 edition
# of the tables; spglib's letters for the two origin choices of every group correspond through one
# origin shift (checked below), and they are the ones used. Every other letter must agree.
CCTBX_LETTER_DIFFERENCES = {
    (134, 1): {"l": "k", "k": "l", "f": "e", "e": "f"},
    (137, 1): {"b": "a", "a": "b"},
    (138, 1): {"h": "g", "g": "h", "d": "c", "c": "d"},
    (141, 1): {"d": "c", "c": "d", "b": "a", "a": "b"},
    (201, 1): {"c": "b", "b": "c"},
    (224, 1): {"j": "i", "i": "j"},
    (224, 2): {"j": "i", "i": "j"},
}

CCTBX_SETTING = {"": "", "b": "", "b1": "", "1": ":1", "2": ":2", "H": ":H", "R": ":R"}
SETTING_TEXT = {"1": "origin choice 1", "2": "origin choice 2",
                "H": "hexagonal axes", "R": "rhombohedral axes"}


# --- Records -------------------------------------------------------------------------------------

def centring_type(vectors):
    for index, candidates in enumerate(CENTRING_VECTORS):
        if set(candidates) == set(vectors):
            return index
    raise SystemExit("no centring type for " + str(sorted(vectors)))


def equivalent(a, b, centrings):
    return any(reduced(tuple(x + c - y for x, y, c in zip(a, b, centring))) == (0, 0, 0)
               for centring in centrings)


def build_record(number, setting, hall, choice):
    kind = spglib.get_spacegroup_type(hall)
    data = spglib.get_symmetry_from_database(hall)
    all_operations = [(tuple(tuple(int(v) for v in row) for row in rotation),
                       reduced(tuple(Fraction(v).limit_denominator(48) for v in translation)))
                      for rotation, translation in zip(data["rotations"], data["translations"])]
    identity = ROTATIONS[0]
    centring_index = centring_type([t for r, t in all_operations if r == identity])
    centrings = CENTRING_VECTORS[centring_index]

    hexagonal = 143 <= number <= 194 and choice != "R"
    first, last = (HEXAGONAL_FIRST_ROTATION - 1, 72) if hexagonal else (0, 48)
    cosets = {}
    for rotation, translation in all_operations:
        candidates = [reduced(tuple(t + c for t, c in zip(translation, centring)))
                      for centring in centrings]
        best = min(candidates)
        index = ROTATIONS.index(rotation, first, last) + 1
        if cosets.setdefault(index, best) != best:
            raise SystemExit(f"{number}:{setting}: two cosets with rotation {index}")
    operations = sorted(cosets.items())
    if len(operations) * len(centrings) != len(all_operations):
        raise SystemExit(f"{number}:{setting}: operations do not split into centring cosets")

    # The same group from the other package, built from its own name for the setting.
    info = sgtbx.space_group_info(f"{number}{CCTBX_SETTING[choice]}")
    group = info.group()
    theirs = set()
    for operation in group.all_ops():
        rotation = tuple(tuple(int(v) for v in operation.r().num()[3 * i:3 * i + 3]) for i in range(3))
        denominator = operation.t().den()
        theirs.add((rotation, reduced(tuple(Fraction(v, denominator) for v in operation.t().num()))))
    if theirs != set(all_operations):
        raise SystemExit(f"{number}:{setting}: spglib and cctbx operations differ")
    table = info.wyckoff_table()

    sites = []
    source_sites = wyckoff_positions(hall)
    if len(source_sites) != table.size():
        raise SystemExit(f"{number}:{setting}: Wyckoff position counts differ")
    for position_number, (multiplicity, form, constant, symmetry) in enumerate(source_sites):
        letter_index = len(source_sites) - 1 - position_number
        letter = chr(ord("a") + letter_index) if letter_index < 26 else "a" + chr(ord("a") + letter_index - 26)
        form_number = FORM_MATRICES.index(form) + 1

        # Codes as the record builder finds them: the first operation giving each new position.
        found, codes = [], []
        for index, (rotation_number, translation) in enumerate(operations, start=1):
            rotation = ROTATIONS[rotation_number - 1]
            image = (multiply(rotation, form),
                     reduced(tuple(a + b for a, b in zip(apply(rotation, constant), translation))))
            if not any(image[0] == known[0] and equivalent(image[1], known[1], centrings)
                       for known in found):
                found.append(image)
                codes.append(index)
        if len(codes) * len(centrings) != multiplicity:
            raise SystemExit(f"{number}:{setting} {multiplicity}{letter}: {len(codes)} positions")

        site_rotations = []
        for rotation_number, translation in operations:
            rotation = ROTATIONS[rotation_number - 1]
            shift = tuple(a + b - c for a, b, c in zip(apply(rotation, constant), translation, constant))
            if multiply(rotation, form) == form and any(
                    reduced(tuple(s + c for s, c in zip(shift, centring))) == (0, 0, 0)
                    for centring in centrings):
                site_rotations.append(rotation)
        if len(site_rotations) * multiplicity != len(operations) * len(centrings):
            raise SystemExit(f"{number}:{setting} {multiplicity}{letter}: site symmetry order")

        # The letter that cctbx gives to a generic point of the position.
        generic = tuple(float(v) for v in apply(form, (Fraction(113, 1009), Fraction(271, 1009),
                                                       Fraction(379, 1009))))
        generic = tuple(g + float(c) for g, c in zip(generic, constant))
        site = sgtbx.site_symmetry(info.any_compatible_unit_cell(volume=1000), group, generic,
                                   min_distance_sym_equiv=0.01)
        mapped = table.mapping(site)
        expected = chr(ord("a") + letter_index) if letter_index < 26 else "@"
        expected = CCTBX_LETTER_DIFFERENCES.get((number, setting), {}).get(expected, expected)
        if mapped.position().letter() != expected or mapped.position().multiplicity() != multiplicity:
            raise SystemExit(f"{number}:{setting} {multiplicity}{letter}: cctbx gives "
                             f"{mapped.position().multiplicity()}{mapped.position().letter()}")

        sites.append(dict(multiplicity=multiplicity, letter=letter, symmetry=symmetry,
                          form=form_number, constant=constant, codes=codes,
                          row=constraint_row(site_rotations),
                          text=coordinate_text(form, constant)))

    name = kind["international_short"].replace("_", "")
    full = kind["international_full"].replace("_", "")
    comment = f"! {name}  {full}"
    if choice in SETTING_TEXT:
        comment += "  " + SETTING_TEXT[choice]
    return dict(number=number, setting=setting, name=name, comment=comment,
                centring=centring_index + 1, operations=operations, sites=sites)


def on_locus(point, form, constant):
    """Is the point on the line, plane or point M p + d, up to a lattice translation?"""
    columns = [list(column) for column in transpose(form) if any(column)]
    size = 3 - len(nullspace(columns, 3)) if columns else 0
    for shift in product(range(-2, 3), repeat=3):
        target = [p - d - n for p, d, n in zip(point, constant, shift)]
        if not any(target) or (columns and 3 - len(nullspace(columns + [target], 3)) == size):
            return True
    return False


def check_origin_choices(number, first, second):
    """Some origin shift carries the second origin choice onto the first, letter for letter."""
    def all_operations(hall):
        data = spglib.get_symmetry_from_database(hall)
        return {(tuple(tuple(int(v) for v in row) for row in rotation),
                 reduced(tuple(Fraction(v).limit_denominator(48) for v in translation)))
                for rotation, translation in zip(data["rotations"], data["translations"])}
    operations_1, operations_2 = all_operations(first), all_operations(second)
    sites_1, sites_2 = wyckoff_positions(first), wyckoff_positions(second)
    generic = (Fraction(1237, 7919), Fraction(2741, 10007), Fraction(3881, 12007))
    for shift in product([Fraction(k, 8) for k in range(8)], repeat=3):
        moved = {(rotation, reduced(tuple(t + s - r for t, s, r in zip(translation, shift, apply(rotation, shift)))))
                 for rotation, translation in operations_2}
        if moved != operations_1:
            continue
        if all(any(on_locus(tuple(a + b for a, b in zip(apply(rotation, point), translation)), form_1, constant_1)
                   for rotation, translation in operations_1)
               for (_, form_1, constant_1, _), point in zip(
                   sites_1, (tuple(a + b + c for a, b, c in zip(apply(form_2, generic), constant_2, shift))
                             for _, form_2, constant_2, _ in sites_2))):
            return
    raise SystemExit(f"{number}: no origin shift matches the letters of the two origin choices")


# --- Layout --------------------------------------------------------------------------------------

def fixed(value, width, decimals):
    text = f"{float(value):{width}.{decimals}f}"
    if float(text) == 0:
        text = f"{0.0:{width}.{decimals}f}"
    return text if len(text) <= width else "*" * width


def integer(value, width):
    text = f"{value:{width}d}"
    return text if len(text) <= width else "*" * width


def matrix_line(matrix, comment):
    values = [v for row in matrix for v in row]
    widths = [3, 3, 3, 4, 3, 3, 4, 3, 3]
    return "".join(integer(v, w) for v, w in zip(values, widths)) + comment


def table_lines():
    lines = ["! Centering vectors"]
    for (letter, description, _), vectors in zip(CENTRING_TYPES, CENTRING_VECTORS):
        lines.append(integer(len(vectors), 2) + f" ! {letter}  {description}")
        lines += ["".join(fixed(v, 13, 10) for v in vector) for vector in vectors]
    lines.append("! xyz matrices for first equivalent position")
    lines += [matrix_line(m, f" ! ({t})") for m, t in zip(FORM_MATRICES, FORMS)]
    lines.append("! Rotation matrices for non-hexagonal cells")
    for index, matrix in enumerate(ROTATIONS, start=1):
        if index == HEXAGONAL_FIRST_ROTATION:
            lines.append("! Rotation matrices for hexagonal cells")
        lines.append(matrix_line(matrix, f" ! {index}  {operation_text(matrix)}  {rotation_kind(matrix)}"))
    headers = [RECIPROCAL_HEADER, "! Direct displacement constraint codes",
               "! Reciprocal displacement constraint relations",
               "! Direct displacement constraint relations"]
    columns = [2, 0, 3, 1]
    for header, column in zip(headers, columns):
        lines.append(header)
        for number, row in enumerate(CONSTRAINT_ROWS, start=1):
            if column in (0, 2):
                values = "".join(integer(v, 2) for v in row[column])
            else:
                values = "".join(fixed(v, 5, 1) for v in row[column])
            lines.append(values + "\t! " + integer(number, 2))
    return lines


def record_lines(record):
    lines = ["spg" + integer(record["number"], 4) + integer(record["setting"], 2) + " "
             + record["name"].upper()[:10].ljust(10) + " " + record["comment"]]
    lines.append(integer(record["centring"], 3) + integer(len(record["operations"]), 3)
                 + integer(len(record["sites"]), 3) + "\t! centering,nsymm,nWyckoff")
    for index, (rotation, translation) in enumerate(record["operations"], start=1):
        lines.append(integer(rotation, 3) + "".join(fixed(t, 9, 6) for t in translation)
                     + "\t! " + integer(index, 2))
    for site in record["sites"]:
        label = f"{site['multiplicity']}{site['letter']}"
        lines.append(integer(site["multiplicity"], 3) + integer(site["row"], 3) + integer(site["form"], 3)
                     + "".join(fixed(v, 9, 6) for v in site["constant"])
                     + f" ! {label:<4} {site['symmetry']:<6} {site['text']}")
        codes = site["codes"]
        for start in range(0, len(codes), 24):
            lines.append("".join(integer(c, 3) for c in codes[start:start + 24]))
    return lines


def main():
    output = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("spacegroups.dat")
    lines = table_lines()
    count = 0
    records = settings()
    for number, setting, hall, choice in records:
        lines += record_lines(build_record(number, setting, hall, choice))
        count += 1
        if choice == "2":
            check_origin_choices(number, next(h for n, s, h, c in records if (n, s) == (number, 1)), hall)
    too_long = [line for line in lines if len(line.expandtabs()) > 80]
    if too_long:
        raise SystemExit("lines longer than 80 characters: " + too_long[0])
    output.write_text("\n".join(lines) + "\n", encoding="ascii")
    print(f"{output}: {count} records")


if __name__ == "__main__":
    main()
