"""brannoc: the bit-accurate LTE uplink channel decoder model from Python.

``Decoder`` wraps one instance of the decoder library (libIp_brannoc_bitacc_cmodel) and decodes
PUSCH (``decode_sch``, ``retransmit``) and PUCCH (``decode_cch``) transmissions from numpy
integer arrays of raw 8:5 soft values (32 = 1.0, 0 or more favours bit 1); ``quantize`` makes
them from natural-log LLRs, and float arrays are refused. ``brannoc.tx`` makes transmissions
with the project's transmitter and channel model; ``SchControl.for_pusch`` gives the control
fields of a PUSCH transmission without sending one. Every failure of the library raises
``BrannocError`` with the library's status code and the lines it printed.

Example::

    import brannoc
    from brannoc import tx
    sent = tx.pusch(num_prb=6, qm=2, transport_block=1000, esn0_db=4.0, seed=1)
    result = brannoc.Decoder().decode_sch(sent.llr, sent.control)
    assert result.tb_crc_error == 0 and (result.transport_block == sent.transport_block).all()
"""

from __future__ import annotations

import csv as _csv
import os
import shutil
import subprocess
import sys
import tempfile
import threading
from dataclasses import replace
from pathlib import Path
from typing import Optional, Tuple, Union

import numpy as np

from . import _brannoc
from .records import (CchControl, CchResult, FieldTypeError, SchControl, SchResult, _checked,
                      cch_fields, sch_fields)
from .soft import quantize, soft_view

__all__ = [
    "BrannocError",
    "sweep",
    "CchControl",
    "CchResult",
    "Decoder",
    "SchControl",
    "SchResult",
    "soft_view",
    "FieldTypeError",
    "__version__",
    "library_path",
    "quantize",
    "tool_path",
]

#: The version of the package and of the decoder library it carries.
__version__: str = _brannoc.__version__


def library_path() -> str:
    """The file of the decoder library (libIp_brannoc_bitacc_cmodel) the package calls."""
    return _brannoc.library_path()


def tool_path() -> Optional[str]:
    """The brannoc command-line tool built with the package (``bin/brannoc`` inside it), or
    None when the package was built without it (CLI11, fmt or nlohmann-json missing)."""
    tool = Path(__file__).resolve().parent / "bin" / "brannoc"
    return str(tool) if tool.is_file() else None


class BrannocError(RuntimeError):
    """A call of the decoder library failed.

    Attributes:
        code: the library's status code (for example 158 for a shared-channel call whose
            llr_size is not G + CQI + RI soft values, 600 for a control-channel decode that
            failed); 0 for an instance that could not be made.
        lines: the error lines the library printed for this call, one per line.
    """

    def __init__(self, code: int, lines: str) -> None:
        self.code = code
        self.lines = lines
        super().__init__(f"status {code}: {lines.strip()}")


class Decoder:
    """One instance of the decoder library.

    Args:
        num_pu: turbo-decoder processing units (1, 2, 4, 8).
        algorithm: 0 max-log-MAP, 1 max-log-MAP with extrinsic scaling, 2 log-MAP.
        interleaver_buffer_size: channel-interleaver buffer in symbols (18432 or 36864).
        num_cqi_pu: CQI decoder processing units (1..4).

    Raises:
        BrannocError: code 0 and the library's line when the generics are refused.
        ValueError: a generic that is not an integer within 0..2^32 - 1.

    Soft values are numpy integer arrays of raw 8:5 values within int32 (an int32
    C-contiguous array is read in place); ``brannoc.quantize`` makes them from LLRs. Anything
    else raises TypeError. One Decoder decodes on one thread at a time (calls on one Decoder
    from several threads are serialised); different Decoders decode in parallel, the GIL
    released meanwhile.
    """

    def __init__(
        self,
        num_pu: int = 2,
        algorithm: int = 1,
        interleaver_buffer_size: int = 36864,
        num_cqi_pu: int = 1,
    ) -> None:
        generics = dict(num_pu=num_pu, algorithm=algorithm,
                        interleaver_buffer_size=interleaver_buffer_size, num_cqi_pu=num_cqi_pu)
        values = [_checked("Decoder", n, v, 0, 2**32 - 1) for n, v in generics.items()]
        self._core = _brannoc.Decoder(*values)
        if not self._core.valid:
            raise BrannocError(0, self._core.failure)
        self._lock = threading.Lock()

    def decode_sch(
        self,
        llr: np.ndarray,
        control: SchControl,
        harq: Optional[np.ndarray] = None,
    ) -> SchResult:
        """Decodes one PUSCH transmission.

        Args:
            llr: the transmission's soft values in channel order: a one-dimensional numpy
                integer array of raw 8:5 values (``brannoc.quantize`` makes them from LLRs).
            control: the control fields (``SchControl``); with ``SCH_ND`` 0 the call
                combines with ``harq``.
            harq: with ``SCH_ND`` 0 only, the (3, n) soft values a previous call returned
                (``SchResult.harq``); ``retransmit`` passes them and sets ``SCH_ND``.

        Raises:
            TypeError: llr or harq not soft values as above; control not a SchControl.
            ValueError: harq given for new data (SCH_ND 1), where the library would not
                read it.
            BrannocError: the library's status code and lines when the call fails.
        """
        soft = soft_view(llr)
        if type(control) is not SchControl:
            raise TypeError(_not_a_record("SchControl", control))
        streams: Tuple[Optional[np.ndarray], ...] = (None, None, None)
        harq_size = 0
        if harq is not None:
            if control.SCH_ND != 0:
                raise ValueError("harq is given with SCH_ND 1 (new data), which never reads "
                                 "it: set SCH_ND 0 or use Decoder.retransmit")
            harq_values = soft_view(harq, "harq", "(3, n)")
            streams = (harq_values[0], harq_values[1], harq_values[2])
            harq_size = harq_values.shape[1]
        fields = sch_fields(control)
        with self._lock:
            out = self._core.decode_sch(soft, fields, *streams, harq_size)
        status, lines = out[0], out[1]
        if status != 0:
            raise BrannocError(status, lines)
        data, cqi, ack, ri, cw, harq_out, tb, cqi_err, ack_err, ri_err, tag = out[2:]
        return SchResult(
            transport_block=data,
            cqi=cqi,
            ack=ack,
            ri=ri,
            cw_crc_error=cw,
            harq=harq_out if data.size > 0 else None,
            tb_crc_error=tb,
            cqi_crc_error=cqi_err,
            ack_parity_error=ack_err,
            ri_parity_error=ri_err,
            tag=tag,
        )

    def retransmit(
        self,
        llr: np.ndarray,
        control: SchControl,
        harq: Union[SchResult, np.ndarray],
    ) -> SchResult:
        """Decodes a retransmission of a transport block: ``decode_sch`` with ``SCH_ND`` 0
        (on a copy of ``control``), combining with the HARQ buffers of the previous call.

        Args:
            llr: the retransmission's soft values, as for ``decode_sch``.
            control: its control fields (its redundancy version in ``SCH_RV``).
            harq: the previous call's result, or its ``harq`` array.

        Raises:
            ValueError: a previous result without HARQ buffers (it carried no data).
            TypeError, BrannocError: as ``decode_sch``.
        """
        if type(control) is not SchControl:
            raise TypeError(_not_a_record("SchControl", control))
        if isinstance(harq, SchResult):
            if harq.harq is None:
                raise ValueError("the previous result carried no data: it has no HARQ buffers")
            harq = harq.harq
        return self.decode_sch(llr, replace(control, SCH_ND=0), harq)

    def decode_cch(self, llr: np.ndarray, control: CchControl) -> CchResult:
        """Decodes one PUCCH transmission (format 2/2a/2b, or ACK alone).

        Args:
            llr: the soft values, as for ``decode_sch``.
            control: the control fields (``CchControl``).

        Raises:
            TypeError: llr not soft values; control not a CchControl.
            BrannocError: the library's status code and lines when the call fails.
        """
        soft = soft_view(llr)
        if type(control) is not CchControl:
            raise TypeError(_not_a_record("CchControl", control))
        fields = cch_fields(control)
        with self._lock:
            status, lines, cqi, ack, tag = self._core.decode_cch(soft, fields)
        if status != 0:
            raise BrannocError(status, lines)
        return CchResult(cqi=cqi, ack=ack, tag=tag)

    def set_dump(self, key: int, channel: int, prefix: str | bytes) -> None:
        """Switches the debug dump of ``key`` (0..32) of ``channel`` (0 shared, 1 control)
        into the file ``prefix + piece + ".log"``.

        Raises:
            BrannocError: code 0 when key or channel is out of range (a file that cannot be
                opened is only reported by the library's lines, as in C).
        """
        key = _checked("set_dump", "key", key, 0, 2**32 - 1)
        channel = _checked("set_dump", "channel", channel, 0, 2**32 - 1)
        name = prefix.encode() if isinstance(prefix, str) else bytes(prefix)
        with self._lock:
            result, lines = self._core.set_dump(key, channel, name)
        if result == 0:
            raise BrannocError(0, lines or f"no dump key {key} on channel {channel}")


def _not_a_record(expected: str, control: object) -> str:
    made = ("; SchControl.for_pusch(prb=..., mcs=...) makes one, tx.pusch(...).control is one"
            if expected == "SchControl" else "; tx.pucch(...).control is one")
    return (f"control must be a brannoc.{expected} (the C record's fields by name){made}, "
            f"not {type(control).__name__}")


def _option_words(args, options):
    """The command-line words of sweep's arguments, checked against the tool's declarations."""
    declared = {o[0]: o for o in _brannoc.sweep_options()}
    words = [str(a) for a in args]
    for key, value in options.items():
        name = key.replace("_", "-")
        if name not in declared:
            raise TypeError(f"sweep: unknown option {key!r} (it takes "
                            f"{', '.join(n.replace('-', '_') for n in declared)})")
        _, takes_list, kind, _, _ = declared[name]
        if kind == "flag":
            if value:
                words.append("--" + name)
            continue
        if value is None:
            continue
        if isinstance(value, (str, bytes)) or np.ndim(value) == 0:
            values = [value]
        else:
            values = np.asarray(value).ravel().tolist() if isinstance(value, np.ndarray) \
                else list(value)
        if not takes_list and len(values) != 1:
            raise ValueError(f"--{name}: {values!r} is not one value (it takes one)")
        words += ["--" + name, ",".join(str(v) for v in values)]
    return words


_KINDS = {"whole": "i8", "real": "f8"}
# Counts of the CSV: whole numbers, -1 where a curve sends no such field.
_COUNTS = ("blocks", "reports", "transmissions", "bit_errors", "uci_transmissions", "cqi_errors",
           "ack_errors", "ri_errors", "partial")


def _table(csv_text, labels, varying):
    lines = [line for line in csv_text.splitlines() if not line.startswith("#")]
    names = lines[0].split(",")
    rows = list(_csv.reader(lines[1:]))
    declared = {o[0]: o[2] for o in _brannoc.sweep_options()}
    # Choices of digits only (--pu, --algorithm) are whole numbers too.
    dtype = [(n.replace("-", "_"), "i8" if all(v.isdigit() for v in values)
              else _KINDS.get(declared[n], "U32")) for n, values in varying]
    for n in names:
        count = n in _COUNTS or n.startswith("errors_")
        dtype.append((n, "U128" if n == "curve" else "i8" if count else "f8"))
    table = np.zeros(len(rows), dtype=dtype)
    for i, row in enumerate(rows):
        curve = labels.index(row[0])
        cells = [values[curve] for _, values in varying] + row
        table[i] = tuple(
            c if t in ("U128", "U32") else (-1 if t == "i8" else np.nan) if c == "" else
            (int(c) if t == "i8" else float(c))
            for c, (_, t) in zip(cells, dtype))
    return table


def _plot_script():
    """The tool's plot script: $BRANNOC_PLOT, the prefix's bin folder, PATH, or beside the
    package's tool or $BRANNOC_TOOL (the build tree)."""
    here = Path(__file__).resolve()
    candidates = [os.environ.get("BRANNOC_PLOT"), here.parents[4] / "bin" / "brannoc-plot"
                  if len(here.parents) > 4 else None, shutil.which("brannoc-plot")]
    if tool_path() is not None:
        candidates.append(Path(tool_path()).resolve().parent / "brannoc-plot")
    if os.environ.get("BRANNOC_TOOL"):
        candidates.append(Path(os.environ["BRANNOC_TOOL"]).parent / "brannoc-plot")
    for c in candidates:
        if c and Path(c).is_file():
            return str(c)
    raise RuntimeError("sweep: the plot script brannoc-plot was not found (set BRANNOC_PLOT)")


def sweep(*args: object, plot: Optional[str] = None, **options: object) -> np.ndarray:
    """Runs the link-level simulation of ``brannoc sim`` and returns its table.

    Options are those of ``brannoc sim`` (``brannoc sim --help``; the same declarations check
    them), given as command-line words (``sweep("--prb", "6", "--snr", "1:3:0.5")``) or as
    keywords, underscores for dashes: any sequence or numpy array where the tool takes a list
    (one curve per combination), True for a flag (``sweep(prb=6, snr=np.arange(1, 3, 0.5),
    algorithm=[0, 1], blocks=500, seed=3)``). With ``csv`` the tool's CSV file is written,
    with ``plot`` its PNG drawn (by the tool's plot script). No table is printed.

    Returns:
        A numpy structured array, one row per (curve, SNR point): first one column per link
        option that varies (named after it, underscores for dashes), then the CSV's columns
        (``brannoc sim`` in the README): curve, snr_db, ebn0_db, blocks, transmissions,
        errors_n and bler_n (after transmission n), ci95_low, ci95_high, bit_errors, ber,
        throughput_mbps, UCI counts and rates, partial. Counts a curve does not have are -1,
        rates nan.

    Raises:
        TypeError: an option the tool does not have. ValueError: values the tool refuses.
        RuntimeError: a run that failed.
    """
    words = _option_words(args, options)
    csv_text, labels, varying = _brannoc.sweep(words)
    if plot is not None:
        with tempfile.TemporaryDirectory() as folder:
            path = Path(folder) / "sweep.csv"
            path.write_text(csv_text)
            done = subprocess.run([sys.executable, _plot_script(), str(path), str(plot)],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                raise RuntimeError(f"sweep: the plot could not be drawn: {done.stderr.strip()}")
    return _table(csv_text, list(labels), list(varying))


from . import tx  # noqa: E402  (the transmitter, which uses the records above)
