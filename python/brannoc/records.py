"""The control records and results of the two decoder calls.

``SchControl`` and ``CchControl`` hold the fields of the C records
``vexlon_ip_brannoc_SCH_controlData`` and ``vexlon_ip_brannoc_CCH_controlData`` under the same
names and in the same order. Every field is checked when it is set (on construction, by
``dataclasses.replace`` and by assignment): a value that is not an integer within the field's
range raises ``ValueError`` naming the record, the field, the value and the range, so nothing
reaches the library wrapped or truncated. Rules between fields (an input size not below its
output size, data with a non-zero transport-block size, ...) are the library's: a call that
breaks one raises ``BrannocError`` with the library's status code and line.
"""

from __future__ import annotations

import operator
from dataclasses import dataclass, fields
from typing import Dict, Optional, Sequence, Tuple, Union

import numpy as np

from . import _brannoc

__all__ = ["CchControl", "CchResult", "FieldTypeError", "SchControl", "SchResult"]

_UINT32_MAX = 2**32 - 1


class FieldTypeError(TypeError, ValueError):
    """A control field given something that is not an integer (a float, a string, ...): both a
    ``TypeError`` and the ``ValueError`` every refused field value raises."""


def _checked(record: str, name: str, value: object, least: int, most: int) -> int:
    try:
        number = operator.index(value)
    except TypeError:
        raise FieldTypeError(f"{record}.{name} = {value!r} is not an integer in "
                             f"{least}..{most}") from None
    if not least <= number <= most:
        raise ValueError(f"{record}.{name} = {number} is outside {least}..{most}")
    return int(number)


class _Record:
    """Checks every field on assignment against the class's ``_RANGES``."""

    __slots__ = ()
    _RANGES: Dict[str, Tuple[int, int]] = {}

    def __setattr__(self, name: str, value: object) -> None:
        limits = self._RANGES.get(name)
        if limits is not None:
            value = _checked(type(self).__name__, name, value, *limits)
        object.__setattr__(self, name, value)


_MODULATIONS = {"qpsk": 2, "16qam": 4, "64qam": 6, 2: 2, 4: 4, 6: 6}
_CYCLIC_PREFIXES = {"normal": False, "extended": True}


def _argument(name: str, value: object, least: int, most: int) -> int:
    return _checked("SchControl.for_pusch", name, value, least, most)


@dataclass(slots=True)
class SchControl(_Record):
    """Control fields of a shared-channel (PUSCH) call: the C record
    ``vexlon_ip_brannoc_SCH_controlData``, field by field. ``SchControl.for_pusch`` computes
    them from the transmission's parameters as the transmitter does.

    Attributes:
        SCH_CQI_IP_SIZE: soft values carrying coded CQI, 0..4095 (not below SCH_CQI_OP_SIZE).
        SCH_CQI_OP_SIZE: CQI bits to decode, 0..127.
        SCH_IP_DATA_TYPE: what is carried, added together: 1 data, 2 CQI, 4 ACK, 8 RI (0..15).
        SCH_ACK_IP_SIZE: soft values carrying coded ACK, 0..255 (not below SCH_ACK_OP_SIZE).
        SCH_ACK_OP_SIZE: ACK bits to decode, 0..2.
        SCH_RI_IP_SIZE: soft values carrying coded RI, 0..255 (not below SCH_RI_OP_SIZE).
        SCH_RI_OP_SIZE: RI bits to decode, 0..2.
        SCH_RM_E_IDX: the last code block of length SCH_RM_E_MINUS, 0..127.
        SCH_CH_INT_ROWS: channel-interleaver rows (subcarriers of the allocation), 1..2047.
        SCH_CP: cyclic prefix, 0 normal (12 data columns), 1 extended (10).
        SCH_RM_E_MINUS: rate-matched soft values of code blocks 0..SCH_RM_E_IDX, 0..65535.
        SCH_RM_E_PLUS: rate-matched soft values of the later code blocks, 0..65535.
        SCH_TBSIZE: transport-block bits without CRC, 0..262143.
        SCH_TD_ITER: turbo-decoder iterations, 1..15 (0 only without data).
        SCH_QAM: modulation, 0 QPSK, 1 16QAM, 2 64QAM.
        SCH_USER_ID: user identifier for the status words, 0..65535.
        SCH_SFRM: subframe number, 0..15.
        SCH_HARQ_SFRM: subframe number of the HARQ process, 0..15 (range checked only).
        SCH_RV: redundancy version, 0..3.
        SCH_ND: 1 new data, 0 a retransmission combined with the HARQ buffers passed in
            (``Decoder.retransmit`` sets it).
        SCH_HFC: one-bit flag reported in the control register, 0 or 1.
        SCH_TD_FLUSH: turbo-decoder flush flag, 0 or 1.
        SCH_TAG: any 32-bit value, copied into the result's ``tag``.
    """

    SCH_CQI_IP_SIZE: int = 0
    SCH_CQI_OP_SIZE: int = 0
    SCH_IP_DATA_TYPE: int = 0
    SCH_ACK_IP_SIZE: int = 0
    SCH_ACK_OP_SIZE: int = 0
    SCH_RI_IP_SIZE: int = 0
    SCH_RI_OP_SIZE: int = 0
    SCH_RM_E_IDX: int = 0
    SCH_CH_INT_ROWS: int = 1
    SCH_CP: int = 0
    SCH_RM_E_MINUS: int = 0
    SCH_RM_E_PLUS: int = 0
    SCH_TBSIZE: int = 0
    SCH_TD_ITER: int = 8
    SCH_QAM: int = 0
    SCH_USER_ID: int = 0
    SCH_SFRM: int = 0
    SCH_HARQ_SFRM: int = 0
    SCH_RV: int = 0
    SCH_ND: int = 1
    SCH_HFC: int = 0
    SCH_TD_FLUSH: int = 0
    SCH_TAG: int = 0

    @classmethod
    def for_pusch(
        cls,
        *,
        prb: int,
        mcs: Optional[int] = None,
        tbs: Optional[int] = None,
        modulation: Union[str, int, None] = None,
        rv: int = 0,
        cp: str = "normal",
        cqi: int = 0,
        ack: int = 0,
        ri: int = 0,
        beta_indices: Sequence[int] = (8, 6, 6),
    ) -> "SchControl":
        """The control fields of one PUSCH subframe, derived by the transmitter.

        Args:
            prb: resource blocks of the allocation, 1..110.
            mcs: MCS index 0..28, giving the modulation and transport-block size (TS 36.213
                Tables 8.6.1-1 and 7.1.7.2.1-1); or instead
            tbs: transport-block bits without CRC (0: control information only), with
            modulation: "qpsk", "16qam" or "64qam" (or the bits per symbol, 2, 4, 6).
            rv: redundancy version, 0..3.
            cp: cyclic prefix, "normal" or "extended".
            cqi, ack, ri: CQI (0..127), HARQ-ACK (0..2) and RI (0..2) bits carried.
            beta_indices: the CQI, ACK and RI offset indices of TS 36.213 8.6.3.

        The record is a new transmission (SCH_ND 1) with SCH_TD_ITER 8 and the other
        fields 0; ``dataclasses.replace`` changes any of them.

        Raises:
            ValueError: an argument outside its range, mcs given with tbs or modulation (or
                neither), or parameters the transmitter refuses (with its reason).
        """
        prb = _argument("prb", prb, 1, 110)
        if mcs is not None:
            if tbs is not None or modulation is not None:
                raise ValueError("SchControl.for_pusch takes mcs, or tbs with modulation; "
                                 "not both")
            if not hasattr(_brannoc, "uplink_mcs"):
                raise ValueError("SchControl.for_pusch: this build has no MCS tables (built "
                                 "without the simulation engine); give tbs and modulation")
            qm, tbs = _brannoc.uplink_mcs(_argument("mcs", mcs, 0, 28), prb)
        elif tbs is None or modulation is None:
            raise ValueError("SchControl.for_pusch needs mcs, or tbs with modulation")
        else:
            tbs = _argument("tbs", tbs, 0, 262143)
            key = modulation.lower() if isinstance(modulation, str) else modulation
            qm = _MODULATIONS.get(key) if isinstance(key, (str, int)) else None
            if qm is None or isinstance(key, bool):
                raise ValueError(f"SchControl.for_pusch: modulation = {modulation!r} is not "
                                 "'qpsk', '16qam', '64qam' (or 2, 4, 6)")
        if not isinstance(cp, str) or cp not in _CYCLIC_PREFIXES:
            raise ValueError(f"SchControl.for_pusch: cp = {cp!r} is not 'normal' or 'extended'")
        betas = tuple(beta_indices)
        if len(betas) != 3:
            raise ValueError(f"SchControl.for_pusch: beta_indices = {beta_indices!r} is not "
                             "three indices (CQI, ACK, RI)")
        record, _, _ = _brannoc.pusch_control(
            prb, qm, _CYCLIC_PREFIXES[cp], tbs, _argument("rv", rv, 0, 3),
            _argument("cqi", cqi, 0, 127), _argument("ack", ack, 0, 2),
            _argument("ri", ri, 0, 2),
            tuple(_argument("beta_indices", b, 0, 15) for b in betas))
        return cls(*record)


@dataclass(slots=True)
class CchControl(_Record):
    """Control fields of a control-channel (PUCCH) call: the C record
    ``vexlon_ip_brannoc_CCH_controlData``.

    Attributes:
        CCH_UCI_OP_SIZE: CQI bits to decode, 0..13.
        CCH_CP: cyclic prefix, 0 normal, 1 extended (then CQI and ACK bits at most 13).
        CCH_ACK_OP_SIZE: ACK bits to decode, 0..2.
        CCH_USER_ID: user identifier for the status word, 0..65535.
        CCH_TAG: any 32-bit value, copied into the result's ``tag``.
    """

    CCH_UCI_OP_SIZE: int = 0
    CCH_CP: int = 0
    CCH_ACK_OP_SIZE: int = 0
    CCH_USER_ID: int = 0
    CCH_TAG: int = 0


SchControl._RANGES = dict(zip((f.name for f in fields(SchControl)), (
    (0, 4095), (0, 127), (0, 15), (0, 255), (0, 2), (0, 255), (0, 2), (0, 127), (1, 2047),
    (0, 1), (0, 65535), (0, 65535), (0, 262143), (0, 15), (0, 2), (0, 65535), (0, 15), (0, 15),
    (0, 3), (0, 1), (0, 1), (0, 1), (0, _UINT32_MAX))))
CchControl._RANGES = dict(zip((f.name for f in fields(CchControl)), (
    (0, 13), (0, 1), (0, 2), (0, 65535), (0, _UINT32_MAX))))

#: The fields of a record as a tuple, in the C record's order.
sch_fields = operator.attrgetter(*SchControl._RANGES)
cch_fields = operator.attrgetter(*CchControl._RANGES)


def _bits(name: str, bits: np.ndarray) -> str:
    """``name=N bits [b0 b1 ...]``: the size and the first few bits."""
    head = " ".join(str(int(b)) for b in bits[:8])
    more = " ..." if bits.size > 8 else ""
    return f"{name}={bits.size} bits [{head}{more}]"


@dataclass(repr=False)
class SchResult:
    """What a shared-channel call returns. Bit arrays hold one bit (0 or 1) per uint8.

    Attributes:
        transport_block: the decoded transport-block bits (empty without data).
        cqi, ack, ri: the decoded CQI, ACK and RI bits.
        cw_crc_error: one flag per code block, 1 when its 24-bit CRC failed. A transport
            block of a single code block has no code-block CRC: its flag is always 1, and
            the block's outcome is ``tb_crc_error``.
        harq: the (3, n) int32 systematic, first- and second-parity soft values to pass back,
            unchanged, with a retransmission (``Decoder.retransmit``); None without data.
        tb_crc_error: 1 when the transport-block CRC failed; 0 when the call carried no data.
        cqi_crc_error: 1 when the CQI CRC failed, and also when no CQI was decoded; 0 for
            block-coded CQI of up to 11 bits (which has no CRC).
        ack_parity_error: 1 when a two-bit ACK failed its parity check.
        ri_parity_error: 1 when a two-bit RI failed its parity check.
        tag: the call's SCH_TAG.
    """

    transport_block: np.ndarray
    cqi: np.ndarray
    ack: np.ndarray
    ri: np.ndarray
    cw_crc_error: np.ndarray
    harq: Optional[np.ndarray]
    tb_crc_error: int
    cqi_crc_error: int
    ack_parity_error: int
    ri_parity_error: int
    tag: int

    def __repr__(self) -> str:
        harq = "None" if self.harq is None else f"({self.harq.shape[0]}, {self.harq.shape[1]})"
        return (f"SchResult({_bits('transport_block', self.transport_block)}, "
                f"tb_crc_error={self.tb_crc_error}, "
                f"cw_crc_error={self.cw_crc_error.tolist()}, {_bits('cqi', self.cqi)}, "
                f"cqi_crc_error={self.cqi_crc_error}, ack={self.ack.tolist()}, "
                f"ack_parity_error={self.ack_parity_error}, ri={self.ri.tolist()}, "
                f"ri_parity_error={self.ri_parity_error}, harq={harq}, tag={self.tag})")


@dataclass(repr=False)
class CchResult:
    """What a control-channel call returns.

    Attributes:
        cqi: the decoded CQI bits.
        ack: the decoded ACK bits.
        tag: the call's CCH_TAG.
    """

    cqi: np.ndarray
    ack: np.ndarray
    tag: int

    def __repr__(self) -> str:
        return f"CchResult({_bits('cqi', self.cqi)}, ack={self.ack.tolist()}, tag={self.tag})"
