#!/usr/bin/env python3
"""Reference fit of the mask slit model with scipy's least_squares, for the mask fit tests.

Input file: line 1 "nlp nsp nbp"; line 2 the start values (amp chm l1..l_nlp w0..w_nsp
b0..b_nbp); line 3 the flags (1 free); then one "x y e" line per point. Prints the fitted
values, one line, in the same order. Written in double precision from the model's formula,
with finite-difference derivatives, independently of the program's own fit.
"""
import sys

import numpy as np
from scipy.optimize import least_squares


def model(x, a, nlp, nsp, nbp):
    amp, chm = a[0], a[1]
    l1, l2, l3 = a[2], a[3], a[4]
    w = a[2 + nlp:3 + nlp + nsp]
    b = a[3 + nlp + nsp:4 + nlp + nsp + nbp]
    u = (l1 * x - l2) / (1.0 - l3 * x)
    g = np.zeros_like(x)
    for k in range(1, 30):
        c = 2.0 * k
        r = c - 30.0
        s = r / np.sqrt(r * r + 10000.0)
        d = u - c - chm * s
        width = sum(w[i] * r ** i for i in range(nsp + 1))
        near = np.abs(d) < 3.0
        g += np.where(near, np.exp(-0.5 * (d / width) ** 2) / width, 0.0)
    background = sum(b[i] * x ** i for i in range(nbp + 1))
    return amp * g + background


def main():
    with open(sys.argv[1]) as f:
        lines = f.read().split("\n")
    nlp, nsp, nbp = (int(v) for v in lines[0].split())
    start = np.array([float(v) for v in lines[1].split()])
    flags = [int(v) for v in lines[2].split()]
    data = np.array([[float(v) for v in line.split()] for line in lines[3:] if line.strip()])
    x, y, e = data[:, 0], data[:, 1], data[:, 2]
    weight = np.where(e > 0, 1.0 / np.where(e > 0, e, 1.0), 0.0)
    free = [i for i, f in enumerate(flags) if f == 1]

    def residuals(p):
        a = start.copy()
        a[free] = p
        return (y - model(x, a, nlp, nsp, nbp)) * weight

    fit = least_squares(residuals, start[free], method="lm", x_scale="jac", xtol=1e-14, ftol=1e-14, gtol=1e-14)
    a = start.copy()
    a[free] = fit.x
    print(" ".join(repr(float(v)) for v in a))


if __name__ == "__main__":
    main()
