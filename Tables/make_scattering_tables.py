#!/usr/bin/python3
"""Write the installed scattering tables nxsection.dat, xxsection.dat and mxsection.dat.

A maintainer's tool, not part of the build: the three .dat files are committed, and this
script is how they were made. Run it with Debian's own python3 (the packages below live
in /usr/lib/python3/dist-packages), from anywhere:

    apt-get install python3-periodictable python3-gemmi python3-cctbx
    /usr/bin/python3 Tables/make_scattering_tables.py [output-directory]

Sources (published tables as carried by Debian packages; nothing is downloaded):

  nxsection.dat, neutron scattering lengths and cross sections
    - element rows and deuterium: V. F. Sears, "Neutron scattering lengths and cross
      sections", Neutron News 3 (1992) No. 3, 26-37, as carried by cctbx
      (python3-cctbx, cctbx.eltbx.neutron.neutron_news_1992_table). That table holds the
      bound coherent scattering length b (complex) and the absorption cross section at
      2200 m/s; the coherent cross section is 4*pi*|b|**2, which is how the published
      table defines it.
    - tritium and isotope rows: H. Rauch and W. Waschkowski, "Neutron scattering lengths",
      ILL Neutron Data Booklet, 2nd ed. (2003), pp. 1.1-1 to 1.1-17, as carried by
      periodictable (python3-periodictable, periodictable.nsf): b, coherent and absorption
      cross sections as tabulated there.
    - masses: NIST Atomic Weights and Isotopic Compositions (Coursey, Schwab, Dragoset;
      atomic weights of Coplen 1999, isotope masses of Audi and Wapstra 1995), as carried
      by periodictable.
    The b column holds the real part of b; strong absorbers (B, Cd, Sm, Eu, Gd, ...) also
    have an imaginary part, which the readers have no field for.

  xxsection.dat, X-ray form factors f(s) = sum_i a_i exp(-b_i s**2) + c, s = sin(theta)/lambda
    International Tables for Crystallography Vol. C (1992), Table 6.1.1.4 (four-Gaussian
    fits of Cromer and Mann, extended to ions), as carried by cctbx
    (cctbx.eltbx.xray_scattering.it1992). The neutral-atom rows are checked here against
    the same table as carried by gemmi (python3-gemmi, gemmi.Element(...).it92).

  mxsection.dat, magnetic form factors <j0> and <j2>
    P. J. Brown, International Tables for Crystallography Vol. C, section 4.4.5
    (<j0>(s) = A exp(-a s**2) + B exp(-b s**2) + C exp(-c s**2) + D and <j2>(s) = s**2 times
    the same form, s = sin(theta)/lambda), in the CrysFML compilation as carried by
    periodictable (periodictable.magnetic_ff).

Symbol conventions:
  nxsection.dat  lower case, left-adjusted in 5 columns: the element symbol ("fe"),
                 "d" and "t" for deuterium and tritium, an isotope as its element symbol
                 followed by its mass number ("li7", "ni58", "u235", "pu239").
  xxsection.dat  upper case: the element symbol for the neutral atom ("FE"), an ion as the
  mxsection.dat  element symbol, the charge number and its sign ("FE2+", "O1-", "CL1-"),
                 the charge number written even when it is 1, as International Tables
                 names the ions. Every such symbol has at most 4 characters.

Every number is written as a Fortran fixed-point field would write it: right-aligned,
rounded half away from zero from the tabulated decimal value. A value that does not fit
its field would come out as asterisks, so the record holding it is left out instead and
named in the file's header and on standard error (of the present sources only gd157,
whose absorption cross section of 259000 barn overflows F11.5). A source entry that
lacks a value a record needs is left out too: magnetic entries without both <j0> and
<j2>, and the charge-ambiguous oxygen entry of the magnetic compilation.
"""

import math
import os
import sys
from decimal import Decimal, ROUND_HALF_UP

import numpy
import periodictable
import gemmi
from cctbx.eltbx import neutron as cctbx_neutron
from cctbx.eltbx import xray_scattering as cctbx_xray

GENERATED_BY = "! Made by make_scattering_tables.py from published tables; regenerate, do not edit."


# ---------------------------------------------------------------- number formatting

def decimal_of(value, single_precision=False):
    """The tabulated decimal behind a float: the shortest text that reads back as the
    same float. cctbx stores its tables in single precision, so those values are
    recovered through a float32 round trip."""
    if single_precision:
        text = numpy.format_float_positional(numpy.float32(value), unique=True, trim="-")
    else:
        text = repr(float(value))
    return Decimal(text)


def fortran_fixed(value, width, decimals):
    """Fw.d of a Decimal, or None when the value does not fit the field.

    Decimal's ROUND_HALF_UP rounds ties away from zero, as Fortran output does. A value
    that rounds to zero is written without a sign."""
    rounded = value.quantize(Decimal(1).scaleb(-decimals), rounding=ROUND_HALF_UP)
    if rounded == 0:
        rounded = abs(rounded)
    text = f"{rounded:.{decimals}f}"
    if len(text) > width:
        return None
    return text.rjust(width)


def fortran_integer(value, width):
    text = str(int(value))
    return text.rjust(width) if len(text) <= width else None


def free_format_number(value):
    """A coefficient for the free-format lines: the tabulated digits, never an exponent."""
    text = format(value, "f")
    return text if "." in text else text + ".0"


class Skipped(Exception):
    pass


def field(value, width, decimals, what):
    text = fortran_fixed(value, width, decimals)
    if text is None:
        raise Skipped(f"{what} {value} does not fit F{width}.{decimals}")
    return text


def warn(message):
    print("make_scattering_tables: " + message, file=sys.stderr)


# ---------------------------------------------------------------- neutron table

NEUTRON_LAYOUT = "(1X,I3,2X,F10.6,2X,A5,F10.5,2X,F9.5,2X,F11.5)"


def neutron_line(z, mass, symbol, b, coherent, absorption):
    if len(symbol) > 5 or symbol != symbol.lower():
        raise Skipped(f"symbol {symbol!r} is not lower case within 5 characters")
    z_text = fortran_integer(z, 3)
    if z_text is None:
        raise Skipped(f"Z {z} does not fit I3")
    return (" " + z_text + "  " + field(mass, 10, 6, "mass") + "  " + symbol.ljust(5)
            + field(b, 10, 5, "scattering length") + "  " + field(coherent, 9, 5, "coherent cross section")
            + "  " + field(absorption, 11, 5, "absorption cross section"))


def sears_1992():
    """Element (and deuterium) entries of the Sears table, keyed by symbol."""
    table = {}
    for entry in cctbx_neutron.neutron_news_1992_table_iterator():
        label = entry.label()
        if not label.isalpha():
            continue  # the iterator also lists ions, which share their element's values
        b = entry.bound_coh_scatt_length()
        b_real = decimal_of(b.real, single_precision=True)
        b_imag = decimal_of(b.imag, single_precision=True)
        coherent = Decimal(repr(4.0 * math.pi * (float(b_real) ** 2 + float(b_imag) ** 2) / 100.0))
        table[label] = (b_real, coherent, decimal_of(entry.abs_cross_sect(), single_precision=True))
    return table


def neutron_records():
    """(Z, mass, symbol, b, coherent, absorption) in order: each element row, then for
    hydrogen d and t, then the element's isotopes by mass number."""
    sears = sears_1992()
    records = []
    for element in periodictable.elements:
        if element.number == 0:
            continue  # the free neutron
        if element.symbol in sears:
            records.append((element.number, decimal_of(element.mass), element.symbol.lower())
                           + sears[element.symbol])
        if element.number == 1:
            records.append((1, decimal_of(periodictable.D.mass), "d") + sears["D"])
            t = periodictable.T.neutron
            records.append((1, decimal_of(periodictable.T.mass), "t", decimal_of(t.b_c),
                            decimal_of(t.coherent), decimal_of(t.absorption)))
        for isotope in element:
            if element.number == 1 and isotope.isotope in (2, 3):
                continue  # written above as d and t
            n = isotope.neutron
            if n is None or n.b_c is None:
                continue
            if n.coherent is None or n.absorption is None:
                warn(f"{isotope}: cross sections missing in the source, not written")
                continue
            records.append((element.number, decimal_of(isotope.mass),
                            f"{element.symbol.lower()}{isotope.isotope}", decimal_of(n.b_c),
                            decimal_of(n.coherent), decimal_of(n.absorption)))
    return records


def write_neutron_table(path):
    lines, skipped = [], []
    for record in neutron_records():
        try:
            lines.append(neutron_line(*record))
        except Skipped as reason:
            skipped.append(record[2])
            warn(f"nxsection.dat: {record[2]} not written: {reason}")
    header = [
        "! Neutron scattering lengths and cross sections of the elements and isotopes.",
        "! Fields: Z, mass (u), symbol, bound coherent scattering length b (fm, real part),",
        "!   coherent cross section (barn), absorption cross section at 2200 m/s (barn).",
        "! Elements and d: V.F. Sears, Neutron News 3 (1992) No. 3, 26-37 (as carried by cctbx);",
        "!   coherent cross section 4*pi*|b|**2 from the complex b.",
        "! t and isotopes: H. Rauch, W. Waschkowski, ILL Neutron Data Booklet, 2nd ed. (2003),",
        "!   pp. 1.1-1 to 1.1-17 (as carried by periodictable); cross sections as tabulated there.",
        "! Masses: NIST Atomic Weights and Isotopic Compositions (as carried by periodictable).",
        "! Symbols: lower case; element 'fe', deuterium 'd', tritium 't', isotope 'li7', 'ni58'.",
        "! Left out, a value too large for its field: " + (", ".join(skipped) if skipped else "none") + ".",
        GENERATED_BY,
    ]
    write_file(path, header, lines)
    return len(lines), skipped


# ---------------------------------------------------------------- X-ray table

def split_ion_label(label):
    """'Fe2+' -> ('Fe', '2+'); 'Fe' -> ('Fe', '')."""
    element = label.rstrip("0123456789+-")
    return element, label[len(element):]


def xray_records():
    records = []
    element_symbols = {element.symbol for element in periodictable.elements if element.number > 0}
    for entry in cctbx_xray.it1992_iterator():
        label = entry.label()
        element, charge = split_ion_label(label)
        if element not in element_symbols or (charge and not charge[:-1].isdigit()):
            continue  # Hiso, Cval, Sival: fits for bonded or isolated atoms, not elements or ions
        gaussians = entry.fetch()
        a = [decimal_of(v, single_precision=True) for v in gaussians.array_of_a()]
        b = [decimal_of(v, single_precision=True) for v in gaussians.array_of_b()]
        c = decimal_of(gaussians.c(), single_precision=True)
        if len(a) != 4:
            warn(f"xxsection.dat: {label} has {len(a)} Gaussians, not written")
            continue
        if not charge:
            cross_check_with_gemmi(label, a, b, c)
        symbol = label.upper()
        if len(symbol) > 4:
            warn(f"xxsection.dat: {label} longer than 4 characters, not written")
            continue
        coefficients = [a[0], b[0], a[1], b[1], a[2], b[2], a[3], b[3], c]
        records.append((symbol, coefficients))
    return records


def cross_check_with_gemmi(label, a, b, c):
    expected = gemmi.Element(label).it92.get_coefs()  # a1..a4, b1..b4, c
    ours = [float(v) for v in a + b + [c]]
    worst = max(abs(x - y) for x, y in zip(ours, expected))
    if worst > 1e-5 * max(1.0, max(abs(y) for y in expected)):
        raise SystemExit(f"make_scattering_tables: {label}: cctbx and gemmi disagree: {ours} {expected}")


def write_xray_table(path):
    lines = []
    records = xray_records()
    for symbol, coefficients in records:
        numbers = [free_format_number(v).rjust(11) for v in coefficients]
        lines.append(symbol.ljust(4))
        lines.append("".join(numbers[:5]))
        lines.append("".join(numbers[5:]))
    header = [
        "! X-ray form factors f(s) = a1*exp(-b1*s*s) + ... + a4*exp(-b4*s*s) + c, s = sin(theta)/lambda.",
        "! Each entry: the symbol, then a1 b1 a2 b2 a3 on one line and b3 a4 b4 c on the next.",
        "! Source: International Tables for Crystallography Vol. C (1992), Table 6.1.1.4",
        "!   (as carried by cctbx, neutral atoms cross-checked against gemmi).",
        "! Symbols: upper case; neutral atom 'FE', ion with charge number and sign 'FE2+', 'O1-'.",
        GENERATED_BY,
    ]
    write_file(path, header, lines)
    return len(records)


# ---------------------------------------------------------------- magnetic table

def magnetic_records():
    records, skipped = [], []
    for element in periodictable.elements:
        form_factors = getattr(element, "magnetic_ff", None)
        if not form_factors:
            continue
        for charge in sorted(form_factors):
            entry = form_factors[charge]
            symbol = element.symbol.upper() + (f"{charge}+" if charge else "")
            if element.symbol == "O":
                # The compilation's "O1" entry does not say the sign of its charge.
                skipped.append("O (sign of charge not given)")
                continue
            if not (hasattr(entry, "j0") and hasattr(entry, "j2")):
                skipped.append(symbol)
                continue
            records.append((symbol, [decimal_of(v) for v in entry.j0], [decimal_of(v) for v in entry.j2]))
    return records, skipped


def write_magnetic_table(path):
    lines = []
    records, incomplete = magnetic_records()
    unfit = []
    for symbol, j0, j2 in records:
        try:
            if len(symbol) > 4:
                raise Skipped("symbol longer than 4 characters")
            first = " " + symbol.ljust(4) + "".join(field(v, 9, 4, "<j0> coefficient") for v in j0)
            second = " " * 5 + "".join(field(v, 9, 4, "<j2> coefficient") for v in j2)
        except Skipped as reason:
            unfit.append(symbol)
            warn(f"mxsection.dat: {symbol} not written: {reason}")
            continue
        for v in j0 + j2:
            if abs(v.quantize(Decimal("0.0001"), rounding=ROUND_HALF_UP) - v) > Decimal("0.000005"):
                warn(f"mxsection.dat: {symbol}: {v} loses digits in F9.4")
        lines += [first, second]
    if incomplete:
        warn("mxsection.dat: source entries without both <j0> and <j2>, not written: " + ", ".join(incomplete))
    header = [
        "! Magnetic form factors <j0> (first line) and <j2> (second line) of magnetic ions:",
        "!   <j0>(s) = A*exp(-a*s*s) + B*exp(-b*s*s) + C*exp(-c*s*s) + D, s = sin(theta)/lambda,",
        "!   <j2>(s) = s*s times the same form; coefficients in the order A a B b C c D.",
        "! Source: P.J. Brown, International Tables for Crystallography Vol. C, section 4.4.5",
        "!   (CrysFML compilation, as carried by periodictable).",
        "! Symbols: upper case; neutral atom 'FE', ion with charge number and sign 'FE2+', 'MN3+'.",
        GENERATED_BY,
    ]
    write_file(path, header, lines)
    return len(records) - len(unfit), incomplete + unfit


# ---------------------------------------------------------------- files

def write_file(path, header, lines):
    for line in header:
        assert line.startswith("!")
    for line in lines:
        assert not line.startswith("!")
    with open(path, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(header + lines) + "\n")


def main(argv):
    out_dir = argv[1] if len(argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    n_neutron, skipped_neutron = write_neutron_table(os.path.join(out_dir, "nxsection.dat"))
    n_xray = write_xray_table(os.path.join(out_dir, "xxsection.dat"))
    n_magnetic, skipped_magnetic = write_magnetic_table(os.path.join(out_dir, "mxsection.dat"))
    print(f"nxsection.dat: {n_neutron} records (left out: {', '.join(skipped_neutron) or 'none'})")
    print(f"xxsection.dat: {n_xray} records")
    print(f"mxsection.dat: {n_magnetic} records (left out: {', '.join(skipped_magnetic) or 'none'})")


if __name__ == "__main__":
    main(sys.argv)
