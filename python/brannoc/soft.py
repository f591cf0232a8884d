"""Soft values at the package's boundary.

The decoder reads raw 8:5 soft values: integers whose value v is the log-likelihood ratio
ln(P(bit 1) / P(bit 0)) = v / 32, saturated by the library to -128..127. Only integer arrays
are taken as soft values, so that LLRs in natural-log units (floats) can never be read as a
few integer levels: ``quantize`` is the one way from LLRs to soft values, by the
transmitter's own rule.
"""

from __future__ import annotations

import math

import numpy as np

from . import _brannoc

__all__ = ["quantize", "soft_view"]

_INT32 = np.iinfo(np.int32)


def quantize(llr: object, scale: float = 1.0) -> np.ndarray:
    """Raw 8:5 soft values of natural-log LLRs: round(32 * scale * llr), halves away from
    zero, saturated to -128..127, as the transmitter quantises its own (``tx.pusch``'s
    ``llr_scale`` is ``scale``). LLRs are ln(P(bit 1) / P(bit 0)): positive favours bit 1.

    Args:
        llr: real numbers (a numpy array, a sequence or a number); the result has its shape.
        scale: a positive finite factor applied before the quantisation.

    Returns:
        An int32 array of the same shape.

    Raises:
        TypeError: llr is not real numbers (complex, strings, objects).
        ValueError: llr holds NaN, or scale is not a positive finite number.
    """
    values = np.asarray(llr)
    if values.dtype.kind not in "biuf":
        raise TypeError(f"brannoc.quantize takes real LLRs, not {values.dtype} values")
    if isinstance(scale, bool) or not isinstance(scale, (int, float, np.integer, np.floating)) \
            or not math.isfinite(scale) or scale <= 0:
        raise ValueError(f"brannoc.quantize: scale = {scale!r} is not a positive finite number")
    if values.dtype.kind == "f" and np.isnan(values).any():
        index = np.unravel_index(np.flatnonzero(np.isnan(values))[0], values.shape)
        raise ValueError(f"brannoc.quantize: llr{list(index)} is NaN")
    return _brannoc.quantize(values, float(scale))


def soft_view(values: object, name: str = "llr", shape: str = "(n,)") -> np.ndarray:
    """The soft values as the library reads them: the array itself when it is a C-contiguous
    int32 array (no copy), else an int32 copy of an integer array whose values all fit.

    Raises:
        TypeError: anything but a numpy integer array of this shape ("(n,)" one-dimensional,
            "(3, n)" three rows) with values within int32, naming ``brannoc.quantize``.
    """
    rows = 3 if shape == "(3, n)" else None
    if isinstance(values, np.ndarray):
        if values.dtype == np.int32 and values.ndim == (1 if rows is None else 2) and \
                (rows is None or values.shape[0] == rows):
            return values if values.flags.c_contiguous else np.ascontiguousarray(values)
        what = f"{values.dtype} values of shape {values.shape}"
        if values.dtype.kind in "iu" and values.ndim == (1 if rows is None else 2) and \
                (rows is None or values.shape[0] == rows):
            low, high = (int(values.min()), int(values.max())) if values.size else (0, 0)
            if _INT32.min <= low and high <= _INT32.max:
                return np.ascontiguousarray(values, dtype=np.int32)
            what += f" with values in {low}..{high}, beyond int32"
    else:
        what = type(values).__name__
    raise TypeError(f"{name} must be a numpy integer array of shape {shape} holding raw 8:5 "
                    f"soft values within int32 (32 = LLR 1.0), not {what}; "
                    f"brannoc.quantize(llr, scale) makes them from LLRs")
