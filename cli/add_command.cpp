// hxcardctl add and add-email: one card from options, or the sender of a mail
// message on standard input (as a mail program's key binding hands it on).
#include <cstdio>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/book_index.h"
#include "cli/card_changes.h"
#include "cli/card_directory.h"
#include "cli/commands.h"
#include "cli/mail_sender.h"
#include "exchange/card_mapping.h"
#include "exchange/unicode.h"
#include "platform/encoding.h"

namespace cli {
namespace {

// Adds one card unless the book has the same one; the exit code.
int add_card(CardDos& card_dos, book::CardStore& store, const book::CardFields& card,
             const std::string& notes) {
    // The conversion notes come out first, so they are shown even when the card turns out to be
    // there already or cannot be saved.
    std::fputs(notes.c_str(), stdout);
    const std::string label = card_label(card);
    // When the store holds no card, its head is a placeholder record. It is remembered before the
    // insert, because afterwards the store does hold a card and its head may be another one.
    book::Card* const placeholder = holds_no_card(store) ? store.head() : nullptr;
    EqualCards equal;
    equal.build(store, placeholder);
    if (equal.claim(card)) {
        std::printf("%s: already in HXCARD.DBS, not added\n", label.c_str());
        return exit_nothing;
    }
    if (store.insert(card) == nullptr) {
        complain("no memory left for the card; HXCARD.DBS is as it was");
        return exit_bad_input;
    }
    // The placeholder goes only after the new card is in, so a failed insert leaves the store with
    // the record it had.
    if (placeholder != nullptr) store.delete_card(placeholder);
    // By now the store in memory has changed; success is reported only if save_store says that the
    // save worked.
    return save_store(card_dos, store, label + ": added to HXCARD.DBS") ? exit_done
                                                                        : exit_bad_input;
}

}  // namespace

int add_command(const Context&, const std::vector<std::string>& args) {
    // A 0 means that the option has no one-letter form. "phone" is a second name for "telephone";
    // the parser keeps the two apart and they meet in the same field below.
    const ParsedArguments parsed = parse_arguments(args, {{'n', "name", true},
                                                          {'c', "company", true},
                                                          {'a', "address", true},
                                                          {0, "address1", true},
                                                          {0, "address2", true},
                                                          {0, "address3", true},
                                                          {'e', "email", true},
                                                          {'t', "telephone", true},
                                                          {0, "phone", true},
                                                          {'f', "fax", true},
                                                          {0, "note", true},
                                                          {0, "note1", true},
                                                          {0, "note2", true},
                                                          {0, "note3", true}});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    if (!parsed.operands.empty()) {
        complain("add takes its fields as options (--name NAME ...), not " +
                 parsed.operands.front());
        return exit_bad_input;
    }
    // The values are UTF-8, as the terminal's text is: one that is not (typed
    // in a GBK terminal) would lose its characters on the way in.
    for (const auto& [option, value] : parsed.options)
        if (!pc::utf8_well_formed(value)) {
            complain("--" + option +
                     ": the value is no UTF-8 text (a terminal in another encoding?); nothing "
                     "was added");
            return exit_bad_input;
        }
    exchange::CardValues values;
    using F = book::Field;
    // An absent option leaves the value alone, while one given with an empty text sets it to
    // empty. This lets a numbered option replace one line of --address or --note.
    const auto take = [&](const char* option, F field) {
        if (const auto v = parsed.value(option)) values[static_cast<size_t>(field)] = *v;
    };
    // The options for several lines must come before the numbered ones, which then win: --address
    // with the lines A and B, together with --address2 C, gives A and C.
    if (const auto v = parsed.value("address"))
        exchange::set_address_lines(values, exchange::split_lines(*v));
    if (const auto v = parsed.value("note"))
        exchange::set_note_lines(values, exchange::split_lines(*v));
    take("name", F::name);
    take("company", F::company);
    take("address1", F::address1);
    take("address2", F::address2);
    take("address3", F::address3);
    take("email", F::email);
    // When both names are given, --telephone wins because it is taken last.
    take("phone", F::telephone);
    take("telephone", F::telephone);
    take("fax", F::fax);
    take("note1", F::note1);
    take("note2", F::note2);
    take("note3", F::note3);

    exchange::CardTextConverter converter;
    std::vector<exchange::FieldNote> notes;
    const book::CardFields card = converter.to_card(values, notes);
    // Tested on the converted card and not on the options, so options that leave nothing in any
    // field are refused like no options at all.
    if (book::is_blank(card)) {
        complain("add needs a field to store (--name NAME, --email ADDRESS ...)");
        return exit_bad_input;
    }
    // The card is complete before the store is opened, so bad arguments end the command without
    // locking the book.
    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    book::CardStore store;
    if (!open_locked_store(card_dos, store, "nothing was added")) return exit_bad_input;
    return add_card(card_dos, store, card, field_notes_text(card_label(card), notes));
}

int add_email_command(const Context&, const std::vector<std::string>& args) {
    // With no rules given, any option is an error; a lone "-" counts as an operand and is refused
    // below.
    const ParsedArguments parsed = parse_arguments(args, {});
    if (!parsed.error.empty()) {
        complain(parsed.error);
        return exit_bad_input;
    }
    if (!parsed.operands.empty()) {
        complain("add-email reads the message on standard input, not " + parsed.operands.front());
        return exit_bad_input;
    }
    // Only the head is needed: what follows it is read and left.
    std::string message;
    char buffer[1 << 16];
    size_t n;
    // Reads to the end even when enough is kept, since leaving early would close the pipe on a
    // mail program still writing. The limit is tested before each append: at 1048575 bytes kept,
    // one more buffer of up to 65536 still goes in, and after that nothing does.
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
        if (message.size() < (size_t{1} << 20)) message.append(buffer, n);
    }
    const std::optional<MailSender> sender = mail_sender(message);
    if (!sender) {
        complain("the message on standard input has no From header with an address");
        return exit_bad_input;
    }
    exchange::CardValues values;
    // A sender without a name is filed under the address, so the card does not start with an empty
    // name.
    values[static_cast<size_t>(book::Field::name)] =
        sender->name.empty() ? sender->address : sender->name;
    values[static_cast<size_t>(book::Field::email)] = sender->address;
    exchange::CardTextConverter converter;
    std::vector<exchange::FieldNote> notes;
    const book::CardFields card = converter.to_card(values, notes);

    CardDos card_dos;
    if (!card_dos.take_fault_setting()) return exit_bad_input;
    book::CardStore store;
    if (!open_locked_store(card_dos, store, "nothing was added")) return exit_bad_input;
    // An address is the same in any letter case.
    const auto folded = [](std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return text;
    };
    // Takes the address from the converted card and not from the message, because the stored
    // addresses it is compared with are in the form of a card field too.
    const std::string address = folded(card.field(book::Field::email));
    // The same address is enough to stop here, even if the name differs. The test in add_card
    // looks for an equal card and would let a second card for this sender through.
    for (const book::Card* c = store.head(); c != nullptr; c = c->next) {
        if (folded(c->fields.field(book::Field::email)) == address) {
            std::printf("%s <%s> is already in HXCARD.DBS as %s\n", sender->name.c_str(),
                        sender->address.c_str(), card_label(c->fields).c_str());
            return exit_nothing;
        }
    }
    // The conversion notes are printed only on this path, not when the address was found above.
    return add_card(card_dos, store, card, field_notes_text(card_label(card), notes));
}

// The help text does not list --phone or the one-letter forms, which add_command accepts as well.
const Command add_entry = {
    "add",
    "  add [--name NAME] [--company TEXT] [--address LINES] [--address1..3 TEXT]\n"
    "      [--email ADDRESS] [--telephone NUMBER] [--fax NUMBER] [--note LINES]\n"
    "      [--note1..3 TEXT]\n"
    "      Adds a card with these fields (UTF-8, converted as import converts\n"
    "      them) and saves, unless the same card is there already. --address and\n"
    "      --note take up to three lines in one text.\n",
    add_command,
};

const Command add_email_entry = {
    "add-email",
    "  add-email\n"
    "      Reads a mail message on standard input and adds its sender (the From\n"
    "      header's name, encoded words in GB2312, GBK, GB18030, Big5 or UTF-8\n"
    "      decoded, and address), or says that a card has that address already.\n"
    "      For mutt, in ~/.muttrc (with -C DIR before add-email for a book\n"
    "      elsewhere):\n"
    "        macro index,pager A \"<pipe-message>hxcardctl add-email<enter>\"\n",
    add_email_command,
};

}  // namespace cli
