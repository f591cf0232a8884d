// The exported C interface of the turbo-decoder model: default generics, model states and
// the decode of one code block or a batch of them, with the argument checks and status codes.
#include "vexlon_ip_corvane_bitacc_cmodel.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "QppInterleaver.h"
#include "TurboDecoder.h"
#include "VectorDecoder.h"

// A model state: the chosen decoder with its working buffers, and the block list of a call.
struct vexlon_ip_corvane_state {
  // Copied from the validated configuration; checkBlock rejects any block whose K exceeds it with
  // BLOCK_TOO_LARGE.
  std::uint32_t maxBlockSize = 0;
  // The largest batch a call may pass, and also the length of blocks.
  std::uint32_t maxCodeBlocks = 0;
  // Fixed at creation: it decides which of the two decoders below is initialised, and every
  // simulate call then uses only that one.
  bool vectorised = false;
  corvane::TurboDecoder scalar;  // the scalar path's decoder (initialised on that path only)
  corvane::VectorDecoder vector;
  // Holds maxCodeBlocks entries, rewritten by each simulate call for its blocks before decoding,
  // so no per-call allocation is needed.
  std::unique_ptr<corvane::CodeBlock[]> blocks;
};

namespace {

constexpr std::uint32_t kDefaultProcessingUnits = 2;
constexpr std::uint32_t kDefaultStepsPerUnit = 32;
constexpr std::uint32_t kDefaultAlgorithm = 1;
constexpr std::uint32_t kDefaultExtrinsicBits = 10;
constexpr std::uint32_t kDefaultMaxCodeBlocks = 1;

// The values of generics.decoder_path; create_state rejects anything above kPathVectorised.
enum : std::uint32_t { kPathAutomatic = 0, kPathScalar = 1, kPathVectorised = 2 };

// Word 6 and the environment: true for the vectorised decoder, false for the scalar one.
bool choosesVectorised(std::uint32_t path) {
  // Automatic picks the vectorised decoder when it is available, unless the variable is exactly
  // "scalar"; an unset variable or any other text leaves it vectorised.
  if (path == kPathAutomatic) {
    const char* choice = std::getenv("CORVANE_TURBO_PATH");
    return corvane::vectorDecoderAvailable() &&
           !(choice != nullptr && std::strcmp(choice, "scalar") == 0);
  }
  // An explicit path is taken as given, without consulting availability.
  return path == kPathVectorised;
}

// Any nonzero reserved generics word makes create_state return null.
bool reservedGenericsAreZero(const vexlon_ip_corvane_generics& g) {
  const std::uint32_t reserved[] = {g.reserved_1,  g.reserved_2,  g.reserved_3,  g.reserved_10,
                                    g.reserved_11, g.reserved_12, g.reserved_13, g.reserved_14,
                                    g.reserved_15, g.reserved_16, g.reserved_17, g.reserved_18};
  for (std::uint32_t word : reserved) {
    if (word != 0) {
      return false;
    }
  }
  return true;
}

template <class Inputs>
bool streamSizesAre(const Inputs& inputs, std::uint32_t N) {
  // Called with row->K + 4, so for K = 40 each of the three streams must hold exactly 44 values.
  return inputs.systematic_size == N && inputs.parity_1_size == N && inputs.parity_2_size == N;
}

// The checks of one block, in the order their status codes are documented.
template <class Inputs>
std::int32_t checkBlock(const vexlon_ip_corvane_state* state, const Inputs& inputs,
                        const vexlon_ip_corvane_outputs* outputs, const corvane::QppRow*& row) {
  // row is set before any check, so it is null when the block size is not in the table; the first
  // failing check decides the status.
  row = corvane::findQppRow(inputs.block_size);
  if (row == nullptr) {
    return VEXLON_IP_CORVANE_BAD_BLOCK_SIZE;
  }
  if (row->K > state->maxBlockSize) {
    return VEXLON_IP_CORVANE_BLOCK_TOO_LARGE;
  }
  if (inputs.iterations < 1 || inputs.iterations > corvane::kMaxIterations) {
    return VEXLON_IP_CORVANE_BAD_ITERATIONS;
  }
  if (inputs.num_code_blocks != 1) {
    return VEXLON_IP_CORVANE_BAD_BLOCK_COUNT;
  }
  if (inputs.reserved_3 != 0 || inputs.reserved_10 != 0 || inputs.reserved_11 != 0) {
    return VEXLON_IP_CORVANE_BAD_RESERVED;
  }
  if (inputs.systematic == nullptr || inputs.parity_1 == nullptr || inputs.parity_2 == nullptr) {
    return VEXLON_IP_CORVANE_NULL_STREAM;
  }
  if (!streamSizesAre(inputs, row->K + 4)) {
    return VEXLON_IP_CORVANE_BAD_STREAM_SIZE;
  }
  if (outputs->bits == nullptr) {
    return VEXLON_IP_CORVANE_NULL_BITS;
  }
  if (outputs->bits_capacity < row->K) {
    return VEXLON_IP_CORVANE_SMALL_CAPACITY;
  }
  return VEXLON_IP_CORVANE_OK;
}

void reportFailure(vexlon_ip_corvane_outputs* outputs, std::uint32_t count) {
  // Clears the outputs of the whole batch, not only the failing entry, so a caller never sees
  // partial results.
  for (std::uint32_t i = 0; outputs != nullptr && i < count; ++i) {
    outputs[i].iterations_done = 0;
    outputs[i].bits_stored = 0;
  }
}

// Exactly one pointer of the SoftStream is set, chosen by overload: 32-bit inputs fill the first,
// 8-bit inputs the second.
corvane::SoftStream softStream(const std::int32_t* values) { return {values, nullptr}; }
corvane::SoftStream softStream(const std::int8_t* values) { return {nullptr, values}; }

// Checks every call of a batch (a single call is a batch of one), then decodes all blocks.
template <class Inputs>
std::int32_t simulate(vexlon_ip_corvane_state* state, const Inputs* inputs, std::uint32_t count,
                      vexlon_ip_corvane_outputs* outputs) {
  std::int32_t status = VEXLON_IP_CORVANE_OK;
  // State and pointer checks come first; once one fails, status is no longer OK and the block loop
  // never starts.
  if (state == nullptr) {
    status = VEXLON_IP_CORVANE_NULL_STATE;
  } else if (outputs == nullptr) {
    status = VEXLON_IP_CORVANE_NULL_OUTPUTS;
  } else if (inputs == nullptr) {
    status = VEXLON_IP_CORVANE_NULL_INPUTS;
  } else if (count == 0 || count > state->maxCodeBlocks) {
    status = VEXLON_IP_CORVANE_BAD_BATCH_SIZE;
  }
  // The loop stops at the first failing block; that block's entry is still written, possibly with
  // a null row, but it is never decoded because the failure return comes first.
  for (std::uint32_t i = 0; status == VEXLON_IP_CORVANE_OK && i < count; ++i) {
    const corvane::QppRow* row = nullptr;
    status = checkBlock(state, inputs[i], &outputs[i], row);
    state->blocks[i] = corvane::CodeBlock{row,
                                          softStream(inputs[i].systematic),
                                          softStream(inputs[i].parity_1),
                                          softStream(inputs[i].parity_2),
                                          inputs[i].iterations,
                                          outputs[i].bits};
  }
  // Either every block of the batch is decoded or none is.
  if (status != VEXLON_IP_CORVANE_OK) {
    reportFailure(outputs, count);
    return status;
  }
  // The vectorised decoder takes the whole batch in one call; the scalar one decodes block by
  // block.
  if (state->vectorised) {
    state->vector.decode(state->blocks.get(), count);
  } else {
    for (std::uint32_t i = 0; i < count; ++i) state->scalar.decode(state->blocks[i]);
  }
  // Success reports the requested iteration count and K decoded bits for every block.
  for (std::uint32_t i = 0; i < count; ++i) {
    outputs[i].iterations_done = inputs[i].iterations;
    outputs[i].bits_stored = state->blocks[i].row->K;
  }
  return VEXLON_IP_CORVANE_OK;
}

}  // namespace

extern "C" {

vexlon_ip_corvane_generics vexlon_ip_corvane_get_default_generics(void) {
  // Value-initialised, so every reserved word is zero, as create_state requires.
  vexlon_ip_corvane_generics generics{};
  generics.max_block_size = corvane::kMaxBlockSize;
  generics.processing_units = kDefaultProcessingUnits;
  generics.steps_per_unit = kDefaultStepsPerUnit;
  generics.decoder_path = kPathAutomatic;
  generics.algorithm = kDefaultAlgorithm;
  generics.extrinsic_bits = kDefaultExtrinsicBits;
  generics.max_code_blocks = kDefaultMaxCodeBlocks;
  return generics;
}

vexlon_ip_corvane_state* vexlon_ip_corvane_create_state(vexlon_ip_corvane_generics generics) {
  if (!reservedGenericsAreZero(generics)) {
    return nullptr;
  }
  corvane::DecoderConfig config;
  config.maxBlockSize = generics.max_block_size;
  config.processingUnits = generics.processing_units;
  config.algorithm = static_cast<corvane::Algorithm>(generics.algorithm);
  config.extrinsicBits = generics.extrinsic_bits;
  // Zero asks for the default, so steps_per_unit = 0 becomes 32 and max_code_blocks = 0 becomes 1.
  config.stepsPerUnit =
      generics.steps_per_unit != 0 ? generics.steps_per_unit : kDefaultStepsPerUnit;
  config.maxCodeBlocks =
      generics.max_code_blocks != 0 ? generics.max_code_blocks : kDefaultMaxCodeBlocks;
  // The config check and the path check both run before anything is allocated.
  if (!corvane::isValidConfig(config) || generics.decoder_path > kPathVectorised) {
    return nullptr;
  }
  // The unique_ptr frees the state on every null return below; release hands it over only on
  // success.
  std::unique_ptr<vexlon_ip_corvane_state> state(new (std::nothrow) vexlon_ip_corvane_state);
  if (state == nullptr) {
    return nullptr;
  }
  state->maxBlockSize = config.maxBlockSize;
  state->maxCodeBlocks = config.maxCodeBlocks;
  state->vectorised = choosesVectorised(generics.decoder_path);
  // A failed allocation leaves blocks null; this is checked only after the decoder has been
  // initialised.
  state->blocks.reset(new (std::nothrow) corvane::CodeBlock[config.maxCodeBlocks]);
  // Only the chosen decoder is initialised; the vectorised one also receives a correction table
  // built from stepsPerUnit.
  const bool ready = state->vectorised
                         ? state->vector.init(config, corvane::CorrectionTable(config.stepsPerUnit))
                         : state->scalar.init(config);
  if (state->blocks == nullptr || !ready) {
    return nullptr;
  }
  return state.release();
}

// Returns 1 for a null state and 0 after deleting it.
int32_t vexlon_ip_corvane_destroy_state(vexlon_ip_corvane_state* state) {
  if (state == nullptr) {
    return 1;
  }
  delete state;
  return 0;
}

int32_t vexlon_ip_corvane_bitacc_simulate(vexlon_ip_corvane_state* state,
                                          vexlon_ip_corvane_inputs inputs,
                                          vexlon_ip_corvane_outputs* outputs) {
  // A single call is a batch of one, using the by-value inputs; maxCodeBlocks is at least 1, so
  // the count check passes.
  return simulate(state, &inputs, 1, outputs);
}

int32_t vexlon_ip_corvane_bitacc_simulate_batch(vexlon_ip_corvane_state* state,
                                                const vexlon_ip_corvane_inputs* inputs,
                                                uint32_t count,
                                                vexlon_ip_corvane_outputs* outputs) {
  return simulate(state, inputs, count, outputs);
}

int32_t vexlon_ip_corvane_bitacc_simulate_batch8(vexlon_ip_corvane_state* state,
                                                 const vexlon_ip_corvane_inputs8* inputs,
                                                 uint32_t count,
                                                 vexlon_ip_corvane_outputs* outputs) {
  // The same template as the 32-bit batch; the int8 inputs select the byte overload of softStream.
  return simulate(state, inputs, count, outputs);
}

}  // extern "C"
