/*
 * Copies the contact fields of one libpst item into an array of strings, where the index alone
 * says which property a value is. Each field is converted to UTF-8 inside the item and then
 * copied, so the result does not depend on the item's lifetime. A field the item lacks and one
 * stored empty both come out as an empty string.
 */
#include "addressbook/pstreader/PstContactMap.h"

#include <libpst/libpst.h>

std::array<std::string, CPstContactMap::kProperties> CPstContactMap::Values(pst_item* item)
{
    std::array<std::string, kProperties> values;
    // A null item and an item without contact data both give an array of empty strings.
    pst_item_contact* c = item ? item->contact : nullptr;
    if (!c)
        return values;
    // The field comes by reference because the conversion may replace its buffer, so s.str is read
    // only afterwards. A std::string cannot be assigned from a null pointer, hence the test.
    auto put = [&](int property, pst_string& s) {
        pst_convert_utf8_null(item, &s);
        if (s.str)
            values[size_t(property)] = s.str;
    };
    put(0, c->display_name_prefix);
    put(1, c->fullname);
    put(2, c->first_name);
    // Slot 3 is skipped, as are 6, 10 and 42 below; they stay empty.
    put(4, c->middle_name);
    put(5, c->surname);
    put(7, c->suffix);
    put(8, c->job_title);
    put(9, c->company_name);
    put(11, c->department);
    put(12, c->office_loc);
    // libpst names the parts of the mailing address (0x3A26-0x3A2A) after the business
    // address; the business address parts proper are the work_address ones (0x8045-0x8049).
    put(13, c->def_postal_address);
    put(14, c->business_street);
    put(15, c->business_city);
    put(16, c->business_state);
    put(17, c->business_postal_code);
    put(18, c->business_country);
    put(19, c->home_address);
    put(20, c->home_street);
    put(21, c->home_city);
    put(22, c->home_state);
    put(23, c->home_postal_code);
    put(24, c->home_country);
    put(25, c->home_phone);
    put(26, c->home_fax);
    put(27, c->business_address);
    put(28, c->work_address_street);
    put(29, c->work_address_city);
    put(30, c->work_address_state);
    put(31, c->work_address_postalcode);
    put(32, c->work_address_country);
    put(33, c->business_phone);
    put(34, c->business_fax);
    put(35, c->other_address);
    put(36, c->other_street);
    put(37, c->other_city);
    put(38, c->other_state);
    put(39, c->other_postal_code);
    put(40, c->other_country);
    put(41, c->other_phone);
    put(43, c->address1);
    put(44, c->address2);
    put(45, c->address3);
    put(46, c->business_homepage);
    // The personal page fills slot 46 only when the business page is absent or empty; with both
    // present it is dropped.
    if (values[46].empty())
        put(46, c->personal_homepage);
    put(47, c->mobile_phone);
    return values;
}
